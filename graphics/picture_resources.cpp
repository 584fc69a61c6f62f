// SPDX-License-Identifier: MIT
// The loaders that look pictures up by name. Apart from picture.cpp so that
// programs without a resource table (the artwork tool) can use pictures.
#include <string>

#include "graphics/glyphs.h"
#include "graphics/palette.h"
#include "graphics/picture.h"
#include "graphics/resources.h"
#include "platform/app_services.h"
#include "platform/refusal.h"

namespace {

// Every name the code asks for is built into the program, so a missing or
// damaged one means the program file itself is broken.
std::span<const std::uint8_t> RequireResource(std::string_view name)
{
    const auto bytes = FindResource(name);
    if (bytes.empty()) {
        const std::string text =
            "A picture the program needs is missing from its file: " + std::string(name) + ".";
        ShowFatalError(text.c_str());
    }
    return bytes;
}

[[noreturn]] void DamagedResource(std::string_view name)
{
    const std::string text = "A picture in the program's file is damaged: " + std::string(name) + ".";
    ShowFatalError(text.c_str());
}

} // namespace

void CPicture::LoadWhole(std::string_view name)
{
    try {
        LoadWhole(RequireResource(name));
    } catch (const CRefusal&) {
        DamagedResource(name);
    }
}

void CPicture::LoadBand(std::string_view name, int firstRow, int rowCount)
{
    try {
        LoadBand(RequireResource(name), firstRow, rowCount);
    } catch (const CRefusal&) {
        DamagedResource(name);
    }
}

CGlobalPalette CreateGlobalPalette()
{
    try {
        return CGlobalPalette(RequireResource(kGlobalPaletteName));
    } catch (const CRefusal&) {
        DamagedResource(kGlobalPaletteName);
    }
}

void CGlyphSet::Load()
{
    smallFont.LoadWhole("SmallFont");
    for (std::size_t n = 0; n < digits.size(); ++n)
        digits[n].LoadWhole("Digit" + std::to_string(n));
}
