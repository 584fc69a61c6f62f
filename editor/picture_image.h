// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>

#include "graphics/canvas.h"
#include "graphics/picture.h"

// The picture as a QImage that borrows its bytes: no copy, so the picture must
// outlive the image and stay unchanged in size while it is drawn.
QImage PictureImage(const CPicture& picture);

// The same for a canvas, whose pixels are already Qt's RGB32 words.
QImage CanvasImage(const CCanvas& canvas);
