// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>

#include "graphics/picture.h"

// The picture as a QImage that borrows its bytes: no copy, so the picture must
// outlive the image and stay unchanged in size while it is drawn.
QImage PictureImage(const CPicture& picture);
