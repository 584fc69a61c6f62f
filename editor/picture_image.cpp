// SPDX-License-Identifier: MIT
#include "editor/picture_image.h"

#include <QList>

// Wraps existing pixel memory in QImage headers for drawing; indexed pictures also get their
// palette converted, which canvases don't need.
QImage PictureImage(const CPicture& picture)
{
    // Without an explicit stride, QImage would assume rows padded to 32 bits.
    QImage image(picture.Bits(), picture.Width(), picture.Height(), picture.Stride(),
                 QImage::Format_Indexed8);
    QList<QRgb> colours;
    colours.reserve(256);
    for (const CRgbQuad& e : picture.ColourTable())
        colours.push_back(ColourWord(e));
    image.setColorTable(colours);
    return image;
}

QImage CanvasImage(const CCanvas& canvas)
{
    return QImage(reinterpret_cast<const uchar*>(canvas.Bits()), canvas.Width(), canvas.Height(),
                  qsizetype(canvas.Width()) * 4, QImage::Format_RGB32);
}
