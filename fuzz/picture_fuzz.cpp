// SPDX-License-Identifier: MIT
// The picture decoder (raw rows and compression 99) and the palette reader on
// arbitrary bytes: a picture or palette, or a refusal, never a crash. The last
// two bytes choose a band, so banded loading is reached as well.
#include <cstddef>
#include <cstdint>
#include <span>

#include "graphics/palette.h"
#include "graphics/picture.h"
#include "platform/refusal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    try {
        CPicture whole;
        whole.LoadWhole(bytes);
        // Every row the picture claims is there to read.
        volatile std::uint8_t sum = 0;
        for (int y = 0; y < whole.Height(); ++y)
            sum = std::uint8_t(sum + whole.Row(y)[whole.Stride() - 1]);
    } catch (const CRefusal&) {
    }
    if (size >= 2) {
        // Bands as the windows ask for them: a few hundred rows at most, which
        // may begin above the picture or reach below it.
        const int firstRow = int(data[size - 2]) - 16;
        const int rowCount = data[size - 1];
        try {
            CPicture band;
            band.LoadBand(bytes.first(size - 2), firstRow, rowCount);
        } catch (const CRefusal&) {
        }
    }
    try {
        CGlobalPalette palette(bytes);
        (void)palette.Entries();
    } catch (const CRefusal&) {
    }
    return 0;
}
