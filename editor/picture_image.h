// SPDX-License-Identifier: MIT
#pragma once

#include "graphics/picture.h"

#include <QImage>

// The picture as a QImage that borrows its bytes: no copy, so the picture must
// outlive the image and stay unchanged in size while it is drawn.
QImage PictureImage(const CPicture& picture);
