// SPDX-License-Identifier: MIT
#include "editor/cutting_drawing.h"

#include <algorithm>

#include "graphics/glyphs.h"

using namespace cutting;

namespace {

QRegion RegionOf(const CRect& r)
{
    return QRegion(ToQRect(r));
}

// A rectangle of window pixels filled through a clip region: the one-pixel
// lines of the drawing, with left..right-1 and top..bottom-1 covered.
void FillThroughRegion(CPicture& target, const CRect& rect, const QRegion& clip, std::uint8_t index)
{
    for (const QRect& r : clip.intersected(ToQRect(rect)))
        FillRect(target, {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}, index);
}

void ComposeMarking(CPicture& frame, const CCuttingArt& art, const CCuttingLook& look)
{
    const CFrameLookup& full = art.colours.Ink(kFullRamp);
    const CFrameLookup& light = art.colours.Ink(kLightRamp);
    const std::uint8_t black = art.colours.Ink(kGreyRamp)[255];
    const QPoint corner(kWaveArea.left, kWaveArea.top);
    const QRegion area = RegionOf(kWaveArea);

    // The stretch between the marks in full colour, the rest pale. The end
    // mark's own column belongs to the pale part; its line covers it.
    const QRegion inner = look.allPale
                              ? QRegion()
                              : area.intersected(QRect(look.xs, kWaveArea.top, look.xe - look.xs, kViewRows));
    const QRegion outer = area.subtracted(inner);
    if (look.wave) {
        DrawThroughRegion(frame, *look.wave, corner, inner, full);
        DrawThroughRegion(frame, *look.wave, corner, outer, light);
        // The play position: the column turned over, ink to white.
        if (look.playColumn >= 0) {
            const QRegion column = area.intersected(QRect(look.playColumn, kWaveArea.top, 1, kViewRows));
            DrawThroughRegion(frame, *look.wave, corner, column.intersected(inner), InvertedLookup(full));
            DrawThroughRegion(frame, *look.wave, corner, column.intersected(outer), InvertedLookup(light));
        }
    }

    // Without its own picture the magnified view shows the whole sample pale,
    // where its marks would stand in the wrong places.
    if (look.allPale) return;
    for (const int x : {look.xs, look.xe})
        FillThroughRegion(frame, {x, kWaveArea.top, x + 1, kWaveArea.bottom}, area, black);

    const CFrameLookup& ink = art.colours.Ink(kGreyRamp);
    DrawSmallText(frame, art.smallFont, kReadoutAt, look.readout, ink);
    const int warningLeft =
        kReadoutWarningRight - kGlyphAdvance * int(GlyphCodes(look.readoutWarning).size());
    DrawSmallText(frame, art.smallFont, QPoint(warningLeft, kReadoutAt.y()), look.readoutWarning, ink);

    if (!look.sign) return;
    // The sign: a line on row 73 from each mark towards the digit, which sits
    // between them. Marks fewer than 10 columns apart leave a piece that would
    // run backwards: it is left out.
    const int xm = (look.xs + look.xe) / 2;
    const QRegion everywhere = RegionOf(kWholeWindow);
    if (xm - 5 >= look.xs) FillThroughRegion(frame, {look.xs, 73, xm - 4, 74}, everywhere, black);
    if (look.xe - 1 >= xm + 4) FillThroughRegion(frame, {xm + 4, 73, look.xe, 74}, everywhere, black);
    const CPicture& digit = art.digits[std::size_t(std::clamp(look.markBeats, 0, 9))];
    // The digits are grey levels, dark ink on white: as ink, the levels turned over.
    DrawThroughRegion(frame, digit, QPoint(xm - 3, 69), everywhere,
                      InvertedLookup(art.colours.Ink(kGreyRamp)));
}

void ComposeBeats(CPicture& frame, const CCuttingArt& art, const CCuttingLook& look)
{
    DrawThroughRegion(frame, art.altBand, QPoint(0, 0), RegionOf(kButtonColumn), IdentityLookup());

    if (look.beats) {
        const QRegion area = RegionOf(kWaveArea);
        QRegion selected;
        if (look.selectionFirst != -1) {
            const std::int64_t a = std::max<std::int64_t>(
                (std::int64_t(look.selectionFirst) - look.firstShownBeat) * kBeatColumns, 0);
            std::int64_t b = (std::int64_t(look.selectionLast) - look.firstShownBeat + 1) * kBeatColumns;
            if (b >= kViewColumns) b = kViewColumns - 1;
            if (a < kViewColumns && b > 0)
                selected = QRegion(QRect(kWaveArea.left + int(a), kWaveArea.top, int(b - a), kViewRows));
        }
        const CFrameLookup& full = art.colours.Ink(kFullRamp);
        const QPoint corner(kWaveArea.left, kWaveArea.top);
        DrawThroughRegion(frame, *look.beats, corner, area.subtracted(selected), full);
        // The selected beats inverted: ink turns white and white full colour.
        DrawThroughRegion(frame, *look.beats, corner, area.intersected(selected), InvertedLookup(full));
    }

    // Active arrows take their other look; inactive ones keep the first.
    QRegion arrows;
    if (LeftArrowActive(look)) arrows = arrows.united(RegionOf(kLeftArrow));
    if (RightArrowActive(look)) arrows = arrows.united(RegionOf(kRightArrow));
    DrawThroughRegion(frame, art.altBand, QPoint(0, 0), arrows, IdentityLookup());
}

} // namespace

std::uint32_t cutting::LightColour(std::uint32_t colour)
{
    return MakeColour((RedOf(colour) + 255) / 2, (GreenOf(colour) + 255) / 2, (BlueOf(colour) + 255) / 2);
}

bool LeftArrowActive(const CCuttingLook& look)
{
    return look.mode == CCuttingLook::Mode::Beats && look.firstShownBeat > 0;
}

bool RightArrowActive(const CCuttingLook& look)
{
    return look.mode == CCuttingLook::Mode::Beats &&
           std::int64_t(look.beatCount) - 1 > std::int64_t(look.firstShownBeat) + kShownBeats;
}

void DrawSmallText(CPicture& target, const CPicture& smallFont, QPoint at, const std::string& text,
                   const CFrameLookup& lookup)
{
    // Below half ink a pixel would turn a grey darker than the band around it.
    constexpr std::uint8_t kLeastInk = 110;
    const std::string codes = GlyphCodes(text);
    if (codes.empty()) return;
    CPicture cells;
    // A glyph never touches its target's last column or row: one more of each.
    cells.FromPixels(kGlyphAdvance * int(codes.size()) + 1, smallFont.Height() + 1, {}, 0);
    DrawString(smallFont, cells, 0, 0, codes);
    for (int y = 0; y < cells.Height(); ++y)
        for (int x = 0; x < cells.Width(); ++x) {
            const int tx = at.x() + x, ty = at.y() + y;
            const std::uint8_t v = cells.At(x, y);
            if (v >= kLeastInk && tx >= 0 && ty >= 0 && tx < target.Width() && ty < target.Height())
                target.At(tx, ty) = lookup[v];
        }
}

void DrawThroughRegion(CPicture& target, const CPicture& source, QPoint at, const QRegion& clip,
                       const CFrameLookup& lookup)
{
    for (const QRect& r : clip)
        DrawThrough(target, source, at.x(), at.y(),
                    {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}, lookup);
}

void ComposeCutting(CPicture& frame, const CCuttingArt& art, const CCuttingLook& look)
{
    frame = art.mainBand;
    frame.SetColourTable(art.colours.Table());
    if (look.mode == CCuttingLook::Mode::Nothing) return;

    // The first look everywhere but where the other parts go.
    QRegion first = RegionOf(kWholeWindow).subtracted(RegionOf(kWaveArea));
    if (look.mode == CCuttingLook::Mode::Beats) {
        if (LeftArrowActive(look)) first = first.subtracted(RegionOf(kLeftArrow));
        if (RightArrowActive(look)) first = first.subtracted(RegionOf(kRightArrow));
        first = first.subtracted(RegionOf(kButtonColumn));
    }
    DrawThroughRegion(frame, art.mainBand, QPoint(0, 0), first, IdentityLookup());

    if (look.mode == CCuttingLook::Mode::Marking)
        ComposeMarking(frame, art, look);
    else
        ComposeBeats(frame, art, look);
}
