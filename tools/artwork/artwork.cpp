// SPDX-License-Identifier: MIT
// Draws the program's artwork and writes it as the stored resources:
//   tamborillo_artwork <resources folder> [<previews folder>]
// Everything is drawn in full colour with anti-aliasing, then quantised to the
// colour tables the pictures are stored with.
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "graphics/palette.h"
#include "graphics/picture.h"
#include "graphics/rle_encoder.h"
#include "tools/artwork/canvas.h"
#include "tools/artwork/output.h"
#include "tools/artwork/vector.h"

namespace {

// The included file supplies the initialiser itself. The semicolon stands on a line of its own
// because an include directive takes up its whole line.
const char* const kSmallFontArt =
#include "tools/artwork/small_font.inc"
    ;
const char* const kTinyFontArt =
#include "tools/artwork/tiny_font.inc"
    ;

// The colours of the interface.
constexpr CRgb kWhite = Rgb(255, 255, 255);
constexpr CRgb kBlack = Rgb(0, 0, 0);
constexpr CRgb kPanelTop = Rgb(229, 226, 219);
constexpr CRgb kPanelBottom = Rgb(215, 211, 203);
constexpr CRgb kPanelLight = Rgb(246, 244, 240);
constexpr CRgb kPanelShadow = Rgb(163, 158, 149);
constexpr CRgb kWellBorder = Rgb(137, 132, 124);
constexpr CRgb kFragmentWell = Rgb(238, 236, 231);
constexpr CRgb kText = Rgb(56, 54, 50);
constexpr CRgb kHint = Rgb(132, 127, 119);
constexpr CRgb kFaint = Rgb(196, 192, 185);
constexpr CRgb kBarTop = Rgb(56, 58, 64);
constexpr CRgb kBarBottom = Rgb(33, 34, 38);
constexpr CRgb kCream = Rgb(240, 232, 214);
constexpr CRgb kOrange = Rgb(233, 124, 46);
constexpr CRgb kButtonTop = Rgb(252, 251, 248);
constexpr CRgb kButtonBottom = Rgb(225, 222, 215);
constexpr CRgb kButtonBorder = Rgb(106, 101, 94);
constexpr CRgb kDarkButtonTop = Rgb(78, 81, 89);
constexpr CRgb kDarkButtonBottom = Rgb(54, 56, 62);
constexpr CRgb kDarkButtonBorder = Rgb(17, 17, 19);
constexpr CRgb kArrowFill = Rgb(60, 62, 68);
constexpr CRgb kArrowOutline = Rgb(150, 145, 137);
constexpr CRgb kPlay = Rgb(46, 138, 74);
constexpr CRgb kRecord = Rgb(202, 56, 42);

// The slot colours and the track colours of the sprites.
constexpr std::array<CRgb, 4> kSlotColours = {Rgb(0, 112, 156), Rgb(156, 44, 0), Rgb(124, 147, 156),
                                              Rgb(156, 100, 78)};
// Run repeats the first of these, (0, 115, 156), as a literal for the ink ramp of BeatSpacer;
// change the two together.
constexpr std::array<CRgb, 4> kTrackColours = {Rgb(0, 115, 156), Rgb(156, 41, 0), Rgb(123, 148, 156),
                                               Rgb(156, 99, 74)};

// Band tops of the child windows in the 608 x 410 background.
constexpr int kControlTop = 0, kSlotsTop = 48, kCuttingTop = 129, kPatternTop = 212, kFragmentTop = 309;
// The bands meet without gaps, and each drawing function states its own height as a literal: 48 +
// 81 = 129, 129 + 83 = 212, 212 + 97 = 309, and the fragments run down to 410. Moving one top
// means changing the height of the band above it.
constexpr int kScreenWidth = 608, kScreenHeight = 410;
constexpr int kScreenColours = 105;

// fixed and title start from the same art but are separate fonts, because smoothing changes the
// glyphs in place and each gets its own strength. tiny is left as drawn.
struct CFonts {
    CFont fixed{kSmallFontArt, 8, false, 0}; // the SmallFont strip
    CFont title{kSmallFontArt, 8, true, 1};  // captions and titles
    CFont tiny{kTinyFontArt, 5, true, 1};    // captions of the small buttons
    CFonts()
    {
        // Covers the printable ASCII characters. Find gives null for a character the art does not
        // hold, hence the tests. The casts are allowed here because the fonts are still under
        // construction; the object that Fonts() hands out is const afterwards.
        for (char c = 32; c < 127; ++c) {
            if (auto* g = const_cast<CGlyph*>(fixed.Find(c))) SmoothGlyph(*g, 8, 0.28);
            if (auto* g = const_cast<CGlyph*>(title.Find(c))) SmoothGlyph(*g, 8, 0.22);
        }
    }
};

// The fonts are built and smoothed once, at the first call, and the reference stays valid until
// the program ends.
const CFonts& Fonts()
{
    static const CFonts fonts;
    return fonts;
}

enum class CDirection { Left, Right, Up, Down };

// ---- interface elements ---------------------------------------------------

void Panel(CCanvas& c, int top, int bottom)
{
    // The gradient comes first because the light top row and the dark bottom row are drawn over
    // it. Right and bottom edges are exclusive, so top .. top + 1 is a single row.
    c.VerticalGradient(0, top, kScreenWidth, bottom, kPanelTop, kPanelBottom);
    c.FillRect(0, top, kScreenWidth, top + 1, kPanelLight);
    c.FillRect(0, bottom - 1, kScreenWidth, bottom, kPanelShadow);
}

// A sunken area for pictures: a frame just outside x0 .. x1 - 1, y0 .. y1 - 1.
void Well(CCanvas& c, int x0, int y0, int x1, int y1, CRgb fill)
{
    // The frame lies outside the given rectangle, so a caller has to leave one pixel free all
    // round. Darker top and left strips against lighter right and bottom ones make the area look
    // sunken. Each corner pixel belongs to one strip or to two of the same colour.
    c.FillRect(x0, y0, x1, y1, fill);
    c.FillRect(x0 - 1, y0 - 1, x1 + 1, y0, kWellBorder);
    c.FillRect(x0 - 1, y0, x0, y1 + 1, kWellBorder);
    c.FillRect(x1, y0, x1 + 1, y1 + 1, Mix(kWellBorder, kPanelLight, 0.55));
    c.FillRect(x0, y1, x1 + 1, y1 + 1, Mix(kWellBorder, kPanelLight, 0.55));
}

void Title(CCanvas& c, int top, const std::string& text, const std::string& hint)
{
    // The hint starts at a fixed x of 65, in line with the wells, and not behind the measured
    // title: a title wider than 55 pixels would run into it.
    Fonts().title.Draw(c, 10, top + 9, text, kText);
    if (!hint.empty()) Fonts().tiny.Draw(c, 65, top + 10, hint, kHint);
}

void ButtonFace(CCanvas& c, int x0, int y0, int x1, int y1)
{
    // The border is a whole rounded rectangle and the face covers it except for one pixel at each
    // side. The inner radius is one smaller, 2 against 3, which keeps the border even round the
    // corners.
    c.Fill(RoundRectShape(x0, y0, x1, y1, 3), x0, y0, x1, y1, kButtonBorder);
    c.FillGradient(RoundRectShape(x0 + 1, y0 + 1, x1 - 1, y1 - 1, 2), x0, y0, x1, y1, kButtonTop,
                   kButtonBottom);
}

// A small button exactly on its hit rectangle, caption centred.
void SmallButton(CCanvas& c, int x0, int y0, int x1, int y1, const std::string& caption)
{
    ButtonFace(c, x0, y0, x1, y1);
    // DrawCentred centres across only, so the row is worked out here for letters 5 rows high.
    // REMOVE spans rows 73 .. 87: (73 + 88) / 2 = 80, less 2 gives 78, and the letters fill 78 ..
    // 82 with five rows free on either side.
    Fonts().tiny.DrawCentred(c, (x0 + x1) / 2, (y0 + y1) / 2 - 2, caption, kText);
}

// The zoom buttons: the caption with a pointer to the mark they zoom to.
void ZoomButton(CCanvas& c, int x0, int y0, int x1, int y1, bool start)
{
    ButtonFace(c, x0, y0, x1, y1);
    const int w = Fonts().tiny.TextWidth("ZOOM");
    // The 5 is a pointer 3 pixels wide plus a gap of 2. Caption and pointer are centred as one
    // block, whichever of them comes first.
    const int total = w + 5;
    const int left = (x0 + x1) / 2 - total / 2;
    // The half pixel taken off puts the text on a whole row, and the triangle adds it back. For
    // rows 156 .. 170, cy is 163: the text starts at 161 and the tip sits at 163.5, the true
    // middle of the button.
    const double cy = (y0 + y1) / 2.0 - 0.5;
    const int textX = start ? left + 5 : left;
    Fonts().tiny.Draw(c, textX, int(cy) - 2, "ZOOM", kText);
    const double tx = start ? left : left + w + 2;
    std::vector<CPoint> tri =
        start ? std::vector<CPoint>{{tx + 3, cy - 2.5}, {tx + 3, cy + 3.5}, {tx, cy + 0.5}}
              : std::vector<CPoint>{{tx, cy - 2.5}, {tx, cy + 3.5}, {tx + 3, cy + 0.5}};
    c.Fill(PolygonShape(tri), tx - 1, cy - 4, tx + 5, cy + 5, kOrange);
}

// An arrow in its rectangle: filled when active, an outline otherwise.
void Arrow(CCanvas& c, int x0, int y0, int x1, int y1, CDirection d, bool filled)
{
    // The inset of 1.5 leaves room for the outline, which reaches 0.55 beyond the points along its
    // sides. Both looks use the same triangle, so an arrow does not shift when it changes from
    // outline to filled.
    const double l = x0 + 1.5, r = x1 - 1.5, t = y0 + 1.5, b = y1 - 1.5;
    const double mx = (x0 + x1) / 2.0, my = (y0 + y1) / 2.0;
    std::vector<CPoint> tri;
    switch (d) {
    case CDirection::Left:
        // The ends of the base are drawn in 2 further than the tip. For the rectangle 43, 169 ..
        // 55, 193 the points are (44.5, 181), (53.5, 172.5) and (53.5, 189.5).
        tri = {{l, my}, {r, t + 2}, {r, b - 2}};
        break;
    case CDirection::Right:
        tri = {{r, my}, {l, t + 2}, {l, b - 2}};
        break;
    case CDirection::Up:
        tri = {{mx, t}, {r - 2, b}, {l + 2, b}};
        break;
    case CDirection::Down:
        tri = {{mx, b}, {l + 2, t}, {r - 2, t}};
        break;
    }
    if (filled) {
        c.Fill(PolygonShape(tri), x0, y0, x1, y1, kArrowFill);
    } else {
        // A stroke runs only from its first point to its last, so the first is repeated at the end
        // to draw the third side.
        auto closed = tri;
        closed.push_back(tri.front());
        c.Fill(StrokeShape(closed, 1.1), x0, y0, x1, y1, kArrowOutline);
    }
}

enum class CIcon { Play, Stop, Render };

void IconButton(CCanvas& c, int x0, int y0, int x1, int y1, CIcon icon)
{
    ButtonFace(c, x0, y0, x1, y1);
    // The icons have fixed sizes, up to 7 pixels high, and do not grow with the button. They are
    // placed from its middle, which may fall between two pixels.
    const double cx = (x0 + x1) / 2.0, cy = (y0 + y1) / 2.0;
    switch (icon) {
    case CIcon::Play:
        c.Fill(PolygonShape({{cx - 2.5, cy - 3.5}, {cx - 2.5, cy + 3.5}, {cx + 3.5, cy}}), x0, y0, x1, y1,
               kPlay);
        break;
    case CIcon::Stop:
        c.Fill(RectShape(cx - 3, cy - 3, cx + 3, cy + 3), x0, y0, x1, y1, kArrowFill);
        break;
    case CIcon::Render:
        c.Fill(CircleShape(cx, cy, 3.4), x0, y0, x1, y1, kRecord);
        break;
    }
}

struct CDrumColours {
    CRgb body, head, rim, sticks;
};
// Used for the drum on the screens, on the title picture and in the program's icon, so a change
// here recolours all of them.
const CDrumColours kDrumColours = {kOrange, kCream, Rgb(120, 64, 28), Rgb(214, 196, 160)};

// A drum seen from above at an angle, with two sticks; (x, y) is its top-left
// corner in units of scale (38 x 36 at scale 1). Small pictures leave out the
// tension rods, which would be a blur there, and keep the sticks at least
// minStick pixels wide.
std::vector<CVectorItem> DrumItems(double x, double y, double s, const CDrumColours& colours,
                                   bool rods = true, double minStick = 0)
{
    // Turns a point in design units into canvas coordinates; ellipse does the same for a centre
    // and its radii.
    auto P = [&](double px, double py) { return CPoint{x + px * s, y + py * s}; };
    auto ellipse = [&](double ecx, double ecy, double erx, double ery) {
        return VectorEllipse(x + ecx * s, y + ecy * s, erx * s, ery * s);
    };
    // The head is 34 units wide round x = 19, and the lower edge reaches 15 + 13 + 5.5 = 33.5,
    // inside the 38 x 36 box. The items are listed from back to front, since later ones cover
    // earlier ones.
    const double cx = 19, top = 15, rx = 17, ry = 5.5, depth = 13;
    std::vector<CVectorItem> items;
    // A rectangle for the straight sides and an ellipse for the round bottom form one shape in the
    // rim colour. The next item repeats it slightly smaller in the body colour, and what stays
    // visible is the edge and the lower hoop.
    items.push_back({{VectorRect(x + (cx - rx) * s, y + top * s, x + (cx + rx) * s, y + (top + depth) * s),
                      ellipse(cx, top + depth, rx, ry)},
                     colours.rim});
    items.push_back({{VectorRect(x + (cx - rx + 1.2) * s, y + top * s, x + (cx + rx - 1.2) * s,
                                 y + (top + depth - 1.5) * s),
                      ellipse(cx, top + depth - 1.5, rx - 1.2, ry - 0.6)},
                     colours.body});
    if (rods)
        for (double rod : {-12.0, -4.0, 4.0, 12.0}) {
            // How far the front edge of the head lies below its middle at this rod: 5.3 units for
            // a rod 4 from the centre, 3.9 for one 12 away. The rods so follow the curve. The max
            // keeps the root real if a rod is ever placed beyond rx.
            const double drop = ry * std::sqrt(std::max(0.0, 1 - rod * rod / (rx * rx)));
            items.push_back(
                {{VectorStroke({P(cx + rod, top + drop), P(cx + rod, top + depth + drop - 0.5)}, 1.1 * s)},
                 colours.rim});
        }
    // The head has to follow the body and the rods: it hides the flat top of the rectangles and
    // the upper ends of the rods.
    items.push_back({{ellipse(cx, top, rx, ry)}, colours.rim});
    items.push_back({{ellipse(cx, top, rx - 1.4, ry - 1.1)}, colours.head});
    // In the icon of 16 pixels the scale is 0.375, so a stick would be 0.825 wide and the minimum
    // of 1.2 applies. The round tips below follow it with a radius of 0.9 instead of 0.64.
    const double stick = std::max(2.2 * s, minStick);
    items.push_back({{VectorStroke({P(5, 2.5), P(21, 13)}, stick)}, colours.sticks});
    items.push_back({{VectorStroke({P(33, 2.5), P(17, 13)}, stick)}, colours.sticks});
    items.push_back(
        {{VectorCircle(x + 21 * s, y + 13 * s, std::max(1.7 * s, stick * 0.75))}, colours.sticks});
    items.push_back(
        {{VectorCircle(x + 17 * s, y + 13 * s, std::max(1.7 * s, stick * 0.75))}, colours.sticks});
    return items;
}

void Drum(CCanvas& c, double x, double y, double s)
{
    // The four numbers after the items are the bounds of the picture, the design box of 38 x 36 at
    // this scale.
    Paint({DrumItems(x, y, s, kDrumColours), x, y, x + 38 * s, y + 36 * s}, c);
}

// The name in round-capped strokes, 20 units high from (x, y); returns the
// width used.
double LogoText(CCanvas& c, double x, double y, double s, double stroke, CRgb colour, const std::string& text)
{
    const double r = stroke / 2;
    // The pen marks the centre line of the strokes, so it starts half a stroke in and the round
    // cap of the first letter begins at x itself.
    double pen = x + r * s;
    std::vector<CShape> parts;
    for (char ch : text) {
        // P reads pen by reference and has to be called before the pen moves on at the end of the
        // loop body.
        auto P = [&](double px, double py) { return CPoint{pen + px * s, y + (r + py) * s}; };
        auto add = [&](std::vector<CPoint> points) {
            parts.push_back(StrokeShape(std::move(points), stroke * s));
        };
        // Angles run clockwise on the screen because y points down: -90 is the top, and going on
        // to 90 passes the right side. The bowls of B and R rely on this to join their straight
        // parts without a jump.
        auto arc = [&](double cx, double cy, double rx, double ry, double from, double to) {
            std::vector<CPoint> points;
            for (const CPoint& p : Arc(cx, cy, rx, ry, from, to, 24))
                points.push_back(P(p.x, p.y));
            return points;
        };
        auto join = [](std::vector<CPoint> a, const std::vector<CPoint>& b) {
            a.insert(a.end(), b.begin(), b.end());
            return a;
        };
        double w = 0;
        switch (ch) {
        case 'T':
            w = 14, add({P(0, 0), P(14, 0)}), add({P(7, 0), P(7, 20)});
            break;
        case 'A':
            // At height 13 the left leg is at x = 2.8. The bar starts at 3.4, so its round end
            // disappears inside the leg; the right end mirrors it.
            w = 16, add({P(0, 20), P(8, 0), P(16, 20)}), add({P(3.4, 13), P(12.6, 13)});
            break;
        case 'M':
            w = 18, add({P(0, 20), P(0, 0), P(9, 12), P(18, 0), P(18, 20)});
            break;
        case 'B':
            w = 14;
            // The upper bowl has its centre at 4.75 and a radius of 4.75, so it ends at 9.5, the
            // height at which the lower stroke begins. The lower bowl goes from 9.5 to 20 and
            // closes along the base.
            add(join({P(0, 20), P(0, 0), P(7.5, 0)}, arc(7.5, 4.75, 4.75, 4.75, -90, 90)));
            add(join(join({P(0, 9.5), P(8.5, 9.5)}, arc(8.5, 14.75, 5.25, 5.25, -90, 90)), {P(0, 20)}));
            break;
        case 'O':
            w = 18, add(arc(9, 10, 9, 10, 0, 360));
            break;
        case 'R':
            w = 14;
            add(join(join({P(0, 20), P(0, 0), P(8, 0)}, arc(8, 5.25, 5.25, 5.25, -90, 90)), {P(0, 10.5)}));
            add({P(6.5, 10.5), P(14, 20)});
            break;
        case 'I':
            // The width is 0 because the letter is a single centre line; its thickness comes from
            // the stroke.
            w = 0, add({P(0, 0), P(0, 20)});
            break;
        case 'L':
            w = 12, add({P(0, 0), P(0, 20), P(12, 20)});
            break;
        default:
            // A character without a drawing, a space for instance, only moves the pen.
            w = 8;
            break;
        }
        pen += (w + 6.5) * s;
    }
    const double right = pen - 6.5 * s + r * s;
    // The letters are filled once as a single shape. Filling stroke by stroke would blend the soft
    // edges twice where strokes meet. The 2 pixels round the bounds leave room for those edges.
    c.Fill(Union(parts), x - 2, y - 2, right + 2, y + (20 + stroke) * s + 2, colour);
    return right - x;
}

// ---- the backgrounds --------------------------------------------------------

void ControlBar(CCanvas& c)
{
    c.VerticalGradient(0, kControlTop, kScreenWidth, 48, kBarTop, kBarBottom);
    c.FillRect(0, 0, kScreenWidth, 1, Rgb(84, 87, 95));
    c.FillRect(0, 47, kScreenWidth, 48, Rgb(14, 14, 16));

    Drum(c, 9, 6, 1.0);
    LogoText(c, 60, 8, 1.0, 3.2, kCream, "TAMBORILLO");
    Fonts().tiny.Draw(c, 61, 36, "BREAKBEAT CUTTING TABLE", Rgb(150, 146, 138));

    // icon selects the case in the switch below. The captions are centred in x0 .. x1 but not
    // fitted to it, so a longer one needs a wider button.
    struct CBarButton {
        int x0, x1;
        const char* caption;
        int icon;
    };
    const CBarButton buttons[] = {
        {308, 365, "PREFS", 0}, {372, 419, "NEW", 1},  {426, 480, "OPEN", 2},
        {485, 533, "SAVE", 3},  {558, 604, "HELP", 4},
    };
    for (const auto& b : buttons) {
        const int y0 = 6, y1 = 37;
        c.Fill(RoundRectShape(b.x0, y0, b.x1, y1, 4), b.x0, y0, b.x1, y1, kDarkButtonBorder);
        c.FillGradient(RoundRectShape(b.x0 + 1, y0 + 1, b.x1 - 1, y1 - 1, 3), b.x0, y0, b.x1, y1,
                       kDarkButtonTop, kDarkButtonBottom);
        // A lit row just under the border. It keeps 3 pixels away from both ends so that it does
        // not cross the rounded corners.
        c.FillRect(b.x0 + 3, y0 + 1, b.x1 - 3, y0 + 2, Rgb(104, 108, 117));
        const double cx = (b.x0 + b.x1) / 2.0;
        const double iy = 10; // icon rows 10 .. 22
        const CRgb ink = kCream;
        switch (b.icon) {
        case 0: // three faders
            for (int k = 0; k < 3; ++k) {
                const double fx = cx - 6 + 6 * k;
                c.Fill(RectShape(fx - 0.5, iy, fx + 0.5, iy + 12), fx - 2, iy, fx + 2, iy + 12,
                       Rgb(150, 146, 138));
                // The height of each knob on its track of 12: the knobs are 3 high, so the lowest
                // ends at 10. They come after the tracks in order to cover them.
                const double ky = iy + std::array<double, 3>{7, 2, 5}[std::size_t(k)];
                c.Fill(RoundRectShape(fx - 2.5, ky, fx + 2.5, ky + 3, 1), fx - 3, ky, fx + 3, ky + 3,
                       kOrange);
            }
            break;
        case 1: { // a page
            const double l = cx - 4.5, r = cx + 4.5, t = iy, bt = iy + 12;
            c.Fill(PolygonShape({{l, t}, {r - 3, t}, {r, t + 3}, {r, bt}, {l, bt}}), l - 1, t - 1, r + 1,
                   bt + 1, ink);
            // The page has its corner cut off from (r - 3, t) to (r, t + 3); this darker triangle
            // on the inner side of the cut is the folded corner.
            c.Fill(PolygonShape({{r - 3, t}, {r - 3, t + 3}, {r, t + 3}}), l, t, r + 1, bt,
                   Rgb(176, 168, 150));
            c.Fill(RectShape(l + 2, t + 6, r - 2, t + 7), l, t, r, bt, Rgb(150, 142, 126));
            c.Fill(RectShape(l + 2, t + 8.5, r - 2, t + 9.5), l, t, r, bt, Rgb(150, 142, 126));
            break;
        }
        case 2: { // a folder
            const double l = cx - 7, r = cx + 7, t = iy + 1, bt = iy + 12;
            c.Fill(PolygonShape({{l, t}, {l + 5, t}, {l + 6.5, t + 2}, {r, t + 2}, {r, bt}, {l, bt}}), l - 1,
                   t - 1, r + 1, bt + 1, Rgb(196, 186, 164));
            // The front of the folder leans to the right over the darker back and ends one pixel
            // beyond r at its top, which is why the bounds go to r + 2.
            c.Fill(PolygonShape({{l, bt}, {l + 2, t + 4.5}, {r + 1, t + 4.5}, {r - 1, bt}}), l - 1, t, r + 2,
                   bt + 1, ink);
            break;
        }
        case 3: { // a disk
            const double l = cx - 6, r = cx + 6, t = iy, bt = iy + 12;
            c.Fill(RoundRectShape(l, t, r, bt, 1.5), l - 1, t - 1, r + 1, bt + 1, ink);
            c.Fill(RectShape(l + 3, t, r - 3, t + 4), l, t, r, bt, kDarkButtonBottom);
            // The ink-coloured slot lies on the dark shutter, so it has to be drawn after it.
            c.Fill(RectShape(r - 5.5, t + 0.8, r - 4, t + 3.2), l, t, r, bt, ink);
            c.Fill(RectShape(l + 2, t + 6.5, r - 2, bt - 1), l, t, r, bt, kOrange);
            break;
        }
        case 4: { // a question in a ring
            c.Fill(RingShape(cx, iy + 6, 6.3, 4.9), cx - 7, iy - 1, cx + 7, iy + 13, ink);
            Fonts().tiny.DrawCentred(c, int(std::lround(cx)), int(iy) + 4, "?", ink);
            break;
        }
        }
        // DrawCentred takes a whole x, and some centres fall on a half: PREFS has (308 + 365) / 2
        // = 336.5, which is rounded to 337.
        Fonts().title.DrawCentred(c, int(std::lround(cx)), 25, b.caption, ink);
    }
}

void SampleSlots(CCanvas& c)
{
    const int top = kSlotsTop;
    Panel(c, top, top + 81);
    Title(c, top, "SAMPLES", "CLICK A SLOT TO LOAD OR SELECT A WAV FILE  -  HOLD THE RIGHT BUTTON TO LISTEN");
    // The slots go row by row: 1 and 2 above, 3 and 4 below. With a width of 238 the columns cover
    // 65 .. 302 and 308 .. 545, leaving room between them for the frames.
    const int xs[4] = {65, 308, 65, 308}, ys[4] = {26, 26, 53, 53};
    for (int s = 0; s < 4; ++s) {
        const int x = xs[s], y = top + ys[s];
        Well(c, x, y, x + 238, y + 22, kWhite);
        c.Fill(RoundRectShape(x + 6, y + 6, x + 16, y + 16, 2), x, y, x + 20, y + 20,
               kSlotColours[std::size_t(s)]);
        Fonts().tiny.DrawCentred(c, x + 11, y + 9, std::to_string(s + 1), kWhite);
        Fonts().tiny.Draw(c, x + 22, y + 9, "EMPTY SLOT", kHint);
    }
    SmallButton(c, 572, top + 25, 604, top + 40, "REMOVE");
}

void Cutting(CCanvas& c, bool alt)
{
    // alt changes the controls of this band and nothing else in it: the arrows are filled, and
    // RESET takes the rectangle of the upper ZOOM button while the other two buttons are absent.
    const int top = kCuttingTop;
    Panel(c, top, top + 83);
    Title(c, top, "CUTTING",
          "MARK A WHOLE NUMBER OF BEATS, THEN APPLY  -  DRAG SELECTED BEATS DOWN TO THE FRAGMENTS");
    Well(c, 65, top + 28, 546, top + 77, kWhite);
    Fonts().tiny.DrawCentred(c, 305, top + 50, "SELECT A SAMPLE SLOT", kFaint);
    Arrow(c, 43, top + 40, 55, top + 64, CDirection::Left, alt);
    Arrow(c, 556, top + 40, 568, top + 64, CDirection::Right, alt);
    if (!alt) {
        ZoomButton(c, 572, top + 27, 604, top + 42, true);
        ZoomButton(c, 572, top + 46, 604, top + 61, false);
        SmallButton(c, 572, top + 64, 604, top + 79, "APPLY");
    } else {
        SmallButton(c, 572, top + 27, 604, top + 42, "RESET");
    }
}

// Copies every pixel, the white ground included, so a sprite needs a white place to land on. There
// is no clipping: the sprite has to lie wholly inside the canvas.
void Sprite(CCanvas& c, int x, int y, const CCanvas& sprite)
{
    for (int j = 0; j < sprite.Height(); ++j)
        for (int i = 0; i < sprite.Width(); ++i)
            c.At(x + i, y + j) = sprite.At(i, j);
}

// Declared ahead because the legend of the pattern band is drawn with the same sprites that Run
// stores as files.
CCanvas FlagSprite(int track);
CCanvas LoopSprite(int track);

void Pattern(CCanvas& c, bool alt)
{
    const int top = kPatternTop;
    Panel(c, top, top + 97);
    Title(c, top, "PATTERN", "");
    Well(c, 65, top + 26, 545, top + 75, kWhite);

    // The legend: items are picked up from rows 12 .. 20.
    Fonts().tiny.Draw(c, 199, top + 13, "FLAGS", kHint);
    Well(c, 223, top + 11, 263, top + 21, kWhite);
    // Sprites 4 pixels wide, one every 10: they start at 226, 236, 246 and 256, and the last ends
    // inside the well, which goes up to 263. The loops below are 6 wide at the same step.
    for (int t = 0; t < 4; ++t)
        Sprite(c, 226 + 10 * t, top + 12, FlagSprite(t));
    Fonts().tiny.Draw(c, 328, top + 13, "LOOPS", kHint);
    Well(c, 352, top + 11, 394, top + 21, kWhite);
    for (int t = 0; t < 4; ++t)
        Sprite(c, 355 + 10 * t, top + 12, LoopSprite(t));

    Arrow(c, 293, top + 8, 317, top + 20, CDirection::Up, alt);
    Arrow(c, 293, top + 81, 317, top + 93, CDirection::Down, alt);
    Arrow(c, 43, top + 38, 55, top + 62, CDirection::Left, alt);
    Arrow(c, 556, top + 38, 568, top + 62, CDirection::Right, alt);

    SmallButton(c, 572, top + 25, 604, top + 40, "NEW");
    SmallButton(c, 572, top + 43, 604, top + 58, "DELETE");
    SmallButton(c, 572, top + 60, 604, top + 75, "TIMESIG");

    // The group box takes a digit at (110, 80).
    Fonts().tiny.Draw(c, 83, top + 82, "GROUP", kHint);
    // Two fills make a frame 2 pixels wide of 13 x 16 with a white field of 9 x 12. A digit of 5 x
    // 8 placed at (110, 80) then has 2 pixels free on each side.
    c.FillRect(106, top + 76, 119, top + 92, kArrowFill);
    c.FillRect(108, top + 78, 117, top + 90, kWhite);
    IconButton(c, 123, top + 78, 138, top + 90, CIcon::Play);
    IconButton(c, 148, top + 78, 164, top + 90, CIcon::Render);

    Fonts().tiny.Draw(c, 443, top + 85, "PATTERN", kHint);
    IconButton(c, 479, top + 81, 494, top + 93, CIcon::Play);
    IconButton(c, 498, top + 81, 514, top + 93, CIcon::Stop);
    IconButton(c, 530, top + 81, 546, top + 93, CIcon::Render);
}

void Fragments(CCanvas& c, bool alt)
{
    const int top = kFragmentTop;
    Panel(c, top, kScreenHeight);
    Title(c, top, "FRAGMENTS", "");
    Fonts().tiny.Draw(c, 65, top + 87, "DRAG A FRAGMENT ONTO THE PATTERN", kHint);
    Fonts().tiny.Draw(c, 330, top + 87, "HOLD RIGHT TO LISTEN", kHint);
    // This well has a ground of its own, not the white of the others.
    Well(c, 65, top + 26, 546, top + 76, kFragmentWell);
    Arrow(c, 293, top + 10, 317, top + 22, CDirection::Up, alt);
    Arrow(c, 293, top + 83, 317, top + 95, CDirection::Down, alt);
    SmallButton(c, 572, top + 25, 604, top + 40, "DELETE");
    SmallButton(c, 572, top + 43, 604, top + 58, "INVERT");
    SmallButton(c, 572, top + 61, 604, top + 76, "REVERSE");
}

CCanvas Screen(bool alt)
{
    // The five bands cover the whole canvas and do not overlap, so the ground colour does not show
    // and their order is free. The upper two ignore alt and come out alike on both screens.
    CCanvas c(kScreenWidth, kScreenHeight, kPanelTop);
    ControlBar(c);
    SampleSlots(c);
    Cutting(c, alt);
    Pattern(c, alt);
    Fragments(c, alt);
    return c;
}

// ---- sprites ----------------------------------------------------------------

// Pixel art in the track's colour on white: '#' full, '+' half, '-' a quarter.
CCanvas SpriteFromArt(const std::vector<std::string>& art, int track)
{
    // The first row sets the width, so there has to be one, and the rows after it must not be
    // shorter.
    CCanvas c(int(art[0].size()), int(art.size()), kWhite);
    for (int y = 0; y < c.Height(); ++y)
        for (int x = 0; x < c.Width(); ++x) {
            const char ch = art[std::size_t(y)][std::size_t(x)];
            // Other characters, such as the dots, leave the white ground. A sprite therefore has
            // four colours at most: white, the track colour and its tints at 0.5 and 0.25, which
            // Run also puts into its list of forced colours.
            c.Blend(x, y, kTrackColours[std::size_t(track)],
                    ch == '#'   ? 1
                    : ch == '+' ? 0.5
                    : ch == '-' ? 0.25
                                : 0);
        }
    return c;
}

// A pennant on a pole.
CCanvas FlagSprite(int track)
{
    // Four columns by eight rows. The pole is the first column, at full strength in all rows.
    return SpriteFromArt({"##+-", "###+", "####", "###+", "##+-", "#+..", "#...", "#..."}, track);
}

// A hooked arrow: out along the top, round the bend and back to the left.
CCanvas LoopSprite(int track)
{
    return SpriteFromArt({"......", ".####+", ".....#", "..+..#", ".##..#", "#####+", ".##...", "..+..."},
                         track);
}

CCanvas BoxSprite(int track)
{
    // The same measures as the group box drawn by Pattern, 13 x 16 with a frame of 2, but with the
    // frame in the colour of the track.
    CCanvas c(13, 16, kWhite);
    const CRgb colour = kTrackColours[std::size_t(track)];
    c.FillRect(0, 0, 13, 16, colour);
    c.FillRect(2, 2, 11, 14, kWhite);
    return c;
}

// ---- the title picture ------------------------------------------------------

// A made-up break: kick, snare and hats as decaying peaks.
double BreakEnvelope(double beatPosition)
{
    const double step = beatPosition * 4; // sixteenths
    // The position must not be negative, as n picks the hit. The sixteen levels last four beats
    // and then repeat, so the eight beats on the title show them twice.
    const int n = int(step);
    const double t = (step - n) / 4; // beats since the hit
    static const double level[16] = {1.0, 0.25, 0.45, 0.2, 0.9,  0.25, 0.5,  0.7,
                                     0.3, 0.85, 0.4,  0.2, 0.95, 0.3,  0.55, 0.35};
    const double hit = level[n % 16];
    // Loud hits ring longer than soft ones. At beat 1.125 the step is 4.5: hit 4 with level 0.9,
    // begun 0.125 beats ago, gives 0.9 * exp(-1.125), about 0.29. A level of 0.25 at the same
    // distance would be down to 0.016.
    return hit * std::exp(-t * (hit > 0.6 ? 9 : 22));
}

CCanvas TitlePicture()
{
    const int w = 600, h = 400;
    CCanvas c(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = (x - 300) / 330.0, dy = (y - 150) / 260.0;
            // 1 at (300, 150), behind the drum and the name, and falling off smoothly. Even at the
            // centre only 0.55 of the warm colour is mixed in.
            const double glow = std::exp(-(dx * dx + dy * dy) * 2.2);
            CRgb base = Mix(Rgb(34, 36, 42), Rgb(22, 23, 27), double(y) / h);
            c.At(x, y) = Mix(base, Rgb(86, 58, 40), glow * 0.55);
        }
    // Frame lines.
    c.FillRect(16, 16, w - 16, 17, Rgb(74, 70, 66));
    c.FillRect(16, h - 17, w - 16, h - 16, Rgb(74, 70, 66));

    // At this scale the drum is about 103 x 97 pixels: it is centred near x = 300 and ends at 141,
    // above the name at 150.
    Drum(c, 248, 44, 2.7);

    // The name, centred.
    CCanvas probe(1, 1);
    // LogoText learns the width only while it draws, so it runs once on a canvas of a single
    // pixel. The result depends on the pen alone, not on the canvas. Scale and stroke have to
    // match those of the real call.
    const double s = 2.2;
    const double width = LogoText(probe, 0, 0, s, 3.0, kCream, "TAMBORILLO");
    LogoText(c, (w - width) / 2, 150, s, 3.0, kCream, "TAMBORILLO");

    // A strip of sound on a beat grid.
    const int x0 = 60, x1 = 540, mid = 268, half = 34;
    // 480 pixels over 8 beats are 60 for each, without remainder; a sixteenth takes 15.
    const int beats = 8, perBeat = (x1 - x0) / beats;
    c.FillRect(x0, mid - half - 6, x1, mid + half + 6, Rgb(20, 21, 24));
    for (int x = x0; x < x1; ++x) {
        const double pos = double(x - x0) / perBeat;
        double peak = 0;
        // Takes the largest of four points a quarter of a pixel apart, so that a hit starting
        // inside a column still shows at its full height.
        for (int k = 0; k < 4; ++k)
            peak = std::max(peak, BreakEnvelope(pos + k / (4.0 * perBeat)));
        // Between 0.64 and 1, so the outline looks irregular but never exceeds the envelope. It
        // depends on x alone, and each run draws the same picture.
        const double wobble = 0.82 + 0.18 * std::sin(x * 1.7) * std::sin(x * 0.37);
        const double a = std::min(1.0, peak * wobble) * half;
        for (int y = int(mid - a); y <= int(mid + a); ++y) {
            // 0 on the middle line and 1 at the full height of the strip. The colour goes from
            // orange to cream and is pure cream from about 0.83 on.
            const double t = std::abs(y - mid) / double(half);
            c.At(x, y) = Mix(kOrange, kCream, std::min(1.0, t * 1.2));
        }
    }
    for (int b = 0; b <= beats; ++b) {
        // The strip ends before x1, so the closing line moves one pixel left, from 540 to 539, to
        // stay on it.
        const int x = x0 + b * perBeat - (b == beats ? 1 : 0);
        for (int y = mid - half - 6; y < mid + half + 6; ++y)
            if (b % 4 == 0 || y % 2 == 0) c.Blend(x, y, kCream, b % 4 == 0 ? 0.6 : 0.35);
    }

    const CFont& title = Fonts().title;
    title.DrawCentred(c, w / 2, 322, "TAKE A BREAKBEAT APART AND BUILD IT AGAIN", Rgb(214, 204, 184));
    Fonts().tiny.DrawCentred(c, w / 2, 340, "SAMPLES  -  FRAGMENTS  -  PATTERNS", Rgb(150, 142, 130));
    Fonts().tiny.Draw(c, 24, h - 28, "VERSION 0.1", Rgb(128, 122, 114));
    const std::string maker = "FENNOWICK";
    // The width is subtracted so that the text ends 24 pixels from the right edge, as far in as
    // the text on the left begins.
    Fonts().tiny.Draw(c, w - 24 - Fonts().tiny.TextWidth(maker), h - 28, maker, Rgb(128, 122, 114));
    return c;
}

// ---- cursors and icon -----------------------------------------------------

// Colour and coverage drawn together, for pictures with transparency.
struct CLayered {
    // Each shape goes to both canvases: in its colour over black, and in white over black as
    // coverage. Colour is therefore stored already multiplied by the coverage. Drawing into only
    // one of them would break the division in Straight.
    CCanvas colour;
    CCanvas alpha;
    CLayered(int w, int h) : colour(w, h, kBlack), alpha(w, h, kBlack) {}
    void Fill(const CShape& shape, CRgb c, double x0, double y0, double x1, double y1)
    {
        colour.Fill(shape, x0, y0, x1, y1, c);
        alpha.Fill(shape, x0, y0, x1, y1, kWhite);
    }
    CRgb Straight(int x, int y) const
    {
        // A white shape over half a pixel leaves 127.5 in both canvases: the coverage is 0.5, and
        // 127.5 / 0.5 gives the full 255 back. Where nothing was drawn there is no colour to
        // recover, and black avoids a division by zero.
        const double a = alpha.At(x, y).r / 255;
        const CRgb p = colour.At(x, y);
        return a > 0 ? CRgb{p.r / a, p.g / a, p.b / a} : kBlack;
    }
    CCanvas Over(CRgb background) const
    {
        // Flattens the picture onto a plain ground for the previews, which have no transparency.
        CCanvas out(colour.Width(), colour.Height(), background);
        for (int y = 0; y < out.Height(); ++y)
            for (int x = 0; x < out.Width(); ++x)
                out.Blend(x, y, Straight(x, y), alpha.At(x, y).r / 255);
        return out;
    }
    std::vector<std::uint8_t> Rgba() const
    {
        std::vector<std::uint8_t> out;
        for (int y = 0; y < colour.Height(); ++y)
            for (int x = 0; x < colour.Width(); ++x) {
                const CRgb8 q = ToRgb8(Straight(x, y));
                // The coverage canvas is grey, so its red value serves as the fourth byte. PNG
                // wants the colour without the coverage multiplied in, hence Straight.
                out.insert(out.end(), {q.r, q.g, q.b, ToRgb8(alpha.At(x, y)).r});
            }
        return out;
    }
};

// An arrow pointing at the hot spot, with a page that carries a plus or a minus.
CLayered DragCursor(bool plus)
{
    CLayered c(32, 32);
    // The hot spot. A counts from it, so moving the arrow means changing these two numbers, and
    // also the pixel that Run marks in the preview.
    const double hx = 5, hy = 9;
    auto A = [&](double x, double y) { return CPoint{hx + x, hy + y}; };
    // Each part is drawn in black first and then a little smaller in white or a colour, which
    // leaves a dark outline that shows on light and dark grounds alike.
    c.Fill(PolygonShape({A(-0.6, -1.2), A(-0.6, 17.4), A(3.6, 13.6), A(6.4, 19.6), A(9.4, 18.4), A(6.8, 12.6),
                         A(12.4, 12.6)}),
           kBlack, 0, 0, 32, 32);
    c.Fill(PolygonShape({A(0.6, 1.6), A(0.6, 14.6), A(3.9, 11.6), A(6.9, 18.0), A(8.0, 17.5), A(5.2, 11.4),
                         A(9.6, 11.4)}),
           kWhite, 0, 0, 32, 32);
    // The page.
    const double l = 16, t = 15, r = 27, b = 29;
    c.Fill(PolygonShape({{l - 1, t - 1}, {r - 3, t - 1}, {r + 1, t + 3}, {r + 1, b + 1}, {l - 1, b + 1}}),
           kBlack, 0, 0, 32, 32);
    c.Fill(PolygonShape({{l, t}, {r - 3.4, t}, {r, t + 3.4}, {r, b}, {l, b}}), kWhite, 0, 0, 32, 32);
    c.Fill(PolygonShape({{r - 3.4, t}, {r - 3.4, t + 3.4}, {r, t + 3.4}}), Rgb(150, 150, 150), 0, 0, 32, 32);
    // The sign in a badge.
    const double cx = 24.5, cy = 25.5;
    // The badge comes last because it covers the lower right corner of the page. With a radius of
    // 5.6 it reaches x = 30.1 and y = 31.1, just inside the 32 pixels.
    c.Fill(CircleShape(cx, cy, 5.6), kBlack, 0, 0, 32, 32);
    c.Fill(CircleShape(cx, cy, 4.6), plus ? kPlay : kRecord, 0, 0, 32, 32);
    c.Fill(RectShape(cx - 2.8, cy - 0.8, cx + 2.8, cy + 0.8), kWhite, 0, 0, 32, 32);
    // The bar above serves both signs; the upright one turns the minus into a plus.
    if (plus) c.Fill(RectShape(cx - 0.8, cy - 2.8, cx + 0.8, cy + 2.8), kWhite, 0, 0, 32, 32);
    return c;
}

// The program's icon at n x n pixels: a drum over a strip of sound on a dark
// tile. The design is drawn on 64 units; edges that would fall between pixels
// at the smaller sizes are put on whole pixels, and detail that would be a blur
// there is left out (the rods at 32 and below, the strip at 16, where the drum
// grows to fill the tile).
CVectorPicture ProgramIcon(int n)
{
    const double k = n / 64.0;
    // Rounded to whole pixels for sharp edges. At 16 the margin is 0 and the border is held at 1;
    // at 32, 48 and 64 both are 1; at 256 both are 4.
    const double margin = std::floor(k + 0.5), border = std::max(1.0, std::floor(k + 0.5));
    CVectorPicture icon{{}, 0, 0, double(n), double(n)};
    icon.items.push_back(
        {{VectorRoundRect(margin, margin, n - margin, n - margin, 12 * k)}, Rgb(20, 20, 22)});
    const double inner = margin + border;
    icon.items.push_back(
        {{VectorRoundRect(inner, inner, n - inner, n - inner, 11 * k)}, kBarTop, kBarBottom, 0, double(n)});
    const bool strip = n > 16;
    // The larger scale is for the tile without a strip: at 16 pixels it is 0.375, so the drum is
    // 14.25 wide and 13.5 high and is centred both ways.
    const double drumScale = strip ? 1.32 * k : 1.5 * k;
    const double drumX = (n - 38 * drumScale) / 2, drumY = strip ? 5 * k : (n - 36 * drumScale) / 2;
    // The vector returned by DrumItems lives until the loop ends, so its items can be moved out
    // instead of copied.
    for (CVectorItem& item : DrumItems(drumX, drumY, drumScale, kDrumColours, n > 32, k < 1 ? 1.2 : 0))
        icon.items.push_back(std::move(item));
    if (!strip) return icon;
    // Half heights in design units, since each bar extends equally above and below mid: 4.5 makes
    // a bar 9 units high.
    const double heights[] = {4.5, 1.5, 2.5, 1, 3.5, 1.5, 2.5, 3.5, 1, 4.5, 2, 1.5};
    if (k >= 1) {
        for (int b = 0; b < 12; ++b) {
            // The bars run from 9.5 to 9.5 + 11 * 3.9 + 2.4 = 54.8, about the middle of the 64
            // units. These sizes have pixels enough for fractional edges and round ends.
            const double x = (9.5 + b * 3.9) * k, h = heights[b] * k, mid = 53.5 * k;
            icon.items.push_back({{VectorRoundRect(x, mid - h, x + 2.4 * k, mid + h, 1.1 * k)},
                                  b % 4 == 0 ? kOrange : kCream});
        }
        return icon;
    }
    // Bars of whole pixels: 12 of 2 at 48, every other one of them at 32.
    const int count = n >= 48 ? 12 : 6, width = 2, pitch = n >= 48 ? 3 : 4;
    // The last bar has no gap behind it, so that gap is not counted. At 48 the row is 35 wide and
    // starts at floor(6.5) = 6; at 32 it is 22 wide and starts at 5.
    const double left = std::floor((n - (count * pitch - (pitch - width))) / 2.0);
    const double mid = std::floor(53.5 * k) + 0.5;
    for (int b = 0; b < count; ++b) {
        // With six bars every second height is used, so the bars at 32 keep the outline of the
        // full row. The orange ones are chosen by this number too, not by b.
        const int design = count == 12 ? b : 2 * b;
        // Keeps the shortest bars visible: a height of 1 at 32 pixels comes to 0.5, is raised to 1
        // and, with the 0.5 taken off here and added back below, gives a bar 2 pixels high.
        const double h = std::max(1.0, std::floor(heights[design] * k * 2 + 0.5) / 2) - 0.5;
        const double x = left + b * pitch;
        icon.items.push_back(
            {{VectorRect(x, mid - h - 0.5, x + width, mid + h + 0.5)}, design % 4 == 0 ? kOrange : kCream});
    }
    return icon;
}

// Fills the same two canvases as CLayered::Fill, but from a list of vector items. One description
// of the icon can so be written as pixels here and as SVG in Run.
CLayered Layered(const CVectorPicture& picture, int n)
{
    CLayered layered(n, n);
    Paint(picture, layered.colour, &layered.alpha);
    return layered;
}

// ---- writing ----------------------------------------------------------------

struct CWriter {
    std::filesystem::path resources;
    // Empty when no previews were asked for; Preview then returns before doing any work.
    std::filesystem::path previews;

    void Resource(const std::string& name, const std::vector<std::uint8_t>& bytes) const
    {
        WriteFile((resources / name).string(), bytes);
    }
    void Preview(const std::string& name, const CCanvas& c, int scale = 1) const
    {
        if (previews.empty()) return;
        std::vector<std::uint8_t> rgb;
        for (int y = 0; y < c.Height() * scale; ++y)
            for (int x = 0; x < c.Width() * scale; ++x) {
                // Whole-number division repeats each pixel scale times in both directions, so
                // enlarged previews keep hard edges. The scale has to be at least 1.
                const CRgb8 p = ToRgb8(c.At(x / scale, y / scale));
                rgb.insert(rgb.end(), {p.r, p.g, p.b});
            }
        WriteFile((previews / name).string(), EncodePng(c.Width() * scale, c.Height() * scale, 3, rgb));
    }
};

// The picture as it will look: its indices through its table.
CCanvas Indexed(const std::vector<std::uint8_t>& pixels, int w, int h, const std::vector<CRgb8>& table)
{
    CCanvas c(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows are RowStride(w) bytes apart, not w, because the rows of a BMP are padded.
            // Reading the pixels after they were mapped to the table lets a preview show what the
            // reduction did to the colours.
            const CRgb8 e = table[pixels[std::size_t(y * RowStride(w) + x)]];
            c.At(x, y) = Rgb(e.r, e.g, e.b);
        }
    return c;
}

std::vector<CRgb8> GreyTable()
{
    std::vector<CRgb8> t;
    for (int i = 0; i < 256; ++i)
        t.push_back({std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)});
    return t;
}

// Grey pictures hold ink directly: index = grey level.
std::vector<std::uint8_t> GreyPixels(const CCanvas& c)
{
    // The zeros also fill the padding at the end of each row, which the loop does not reach.
    std::vector<std::uint8_t> out(std::size_t(RowStride(c.Width())) * std::size_t(c.Height()), 0);
    for (int y = 0; y < c.Height(); ++y)
        for (int x = 0; x < c.Width(); ++x)
            out[std::size_t(y * RowStride(c.Width()) + x)] = ToRgb8(c.At(x, y)).r;
    return out;
}

CCanvas GlyphCell(const CGlyph* g, int w, int h)
{
    CCanvas c(w, h, kBlack);
    // A character without a glyph becomes an empty cell, so the ones after it keep their places.
    // Narrow glyphs leave black columns on the right and wide ones are cut; h must not exceed the
    // rows of the glyph.
    if (!g) return c;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < std::min(w, g->width); ++x)
            c.At(x, y) = Mix(kBlack, kWhite, g->ink[std::size_t(y * g->width + x)]);
    return c;
}

void Paste(CCanvas& to, const CCanvas& from, int x0, int y0)
{
    for (int y = 0; y < from.Height(); ++y)
        for (int x = 0; x < from.Width(); ++x)
            if (x0 + x < to.Width() && y0 + y < to.Height()) to.At(x0 + x, y0 + y) = from.At(x, y);
}

void Run(const CWriter& out)
{
    const CFonts& fonts = Fonts();

    // The two backgrounds and the track sprites share one table of 105 colours.
    const CCanvas main = Screen(false), alt = Screen(true);
    // The order matters later: 0 .. 3 are flags, 4 .. 7 loops and 8 .. 11 boxes, and the file
    // names are worked out from the position.
    std::vector<CCanvas> sprites;
    for (int t = 0; t < 4; ++t)
        sprites.push_back(FlagSprite(t));
    for (int t = 0; t < 4; ++t)
        sprites.push_back(LoopSprite(t));
    for (int t = 0; t < 4; ++t)
        sprites.push_back(BoxSprite(t));

    // The list grows to 42 entries: 2 here, 4 track and 4 slot colours, 20 of the interface and 12
    // tints. It has to leave room in the 105 for the gradients and soft edges.
    std::vector<CRgb8> forced = {ToRgb8(kWhite), ToRgb8(kBlack)};
    for (CRgb c : kTrackColours)
        forced.push_back(ToRgb8(c));
    for (CRgb c : kSlotColours)
        forced.push_back(ToRgb8(c));
    for (CRgb c : {kPanelTop,   kPanelBottom,
                   kPanelLight, kPanelShadow,
                   kWellBorder, kFragmentWell,
                   kText,       kHint,
                   kFaint,      kCream,
                   kOrange,     kButtonBorder,
                   kButtonTop,  kDarkButtonBorder,
                   kArrowFill,  kArrowOutline,
                   kPlay,       kRecord,
                   kBarTop,     kBarBottom})
        forced.push_back(ToRgb8(c));
    // The track colours fade to white along the sprites' edges.
    for (CRgb c : kTrackColours)
        for (double t : {0.25, 0.5, 0.75})
            forced.push_back(ToRgb8(Mix(kWhite, c, t)));

    // The screens are images 0 and 1, so sprite i is image 2 + i.
    std::vector<std::vector<CRgb8>> images = {ToRgb8(main), ToRgb8(alt)};
    for (const auto& s : sprites)
        images.push_back(ToRgb8(s));
    // Holds pointers into images, which must not grow from here on, or they would dangle.
    std::vector<const std::vector<CRgb8>*> all;
    for (const auto& i : images)
        all.push_back(&i);
    const std::vector<CRgb8> table = BuildColourTable(all, kScreenColours, forced);
    const CColourTable screenTable = ToColourTable(table);

    const char* screenNames[2] = {"MainScreen", "AltScreen"};
    for (int k = 0; k < 2; ++k) {
        const auto pixels = MapToTable(images[std::size_t(k)], kScreenWidth, kScreenHeight, table);
        out.Resource(
            std::string(screenNames[k]) + ".bmp",
            MakeBmpFile(kScreenWidth, kScreenHeight, pixels, screenTable, kScreenColours, kCompressionRle99));
        out.Preview(std::string(screenNames[k]) + ".png", Indexed(pixels, kScreenWidth, kScreenHeight, table),
                    2);
    }
    const char* spriteNames[3] = {"Flag", "Loop", "Box"};
    CCanvas sheet(160, 64, Rgb(200, 200, 200));
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        const CCanvas& s = sprites[i];
        const auto pixels = MapToTable(images[2 + i], s.Width(), s.Height(), table);
        // Sprite 6 is in group 6 / 4 = 1 with 6 % 4 + 1 = 3, so it becomes Loop3.bmp from image 8.
        // The final 0 stores it uncompressed, unlike the screens.
        out.Resource(std::string(spriteNames[i / 4]) + std::to_string(i % 4 + 1) + ".bmp",
                     MakeBmpFile(s.Width(), s.Height(), pixels, screenTable, kScreenColours, 0));
        Paste(sheet, Indexed(pixels, s.Width(), s.Height(), table), 4 + int(i % 4) * 18, 4 + int(i / 4) * 20);
    }

    // BeatSpacer: the first track colour on even rows; its table is that
    // colour's ink ramp, so its pixels are ink like the pictures of sound.
    {
        const CColourTable ramp = InkRamp(MakeColour(0, 115, 156));
        // One pixel wide, but a row takes 4 bytes in a BMP, so the pixel is the first byte of each
        // four. Rows 0, 2 .. 48 get full ink, 25 in all.
        std::vector<std::uint8_t> pixels(4 * 49, 0);
        for (int y = 0; y < 49; y += 2)
            pixels[std::size_t(y * 4)] = 255;
        out.Resource("BeatSpacer.bmp", MakeBmpFile(1, 49, pixels, ramp, 256, 0));
        for (int y = 0; y < 49; ++y)
            sheet.At(80, 4 + y) = y % 2 == 0 ? kTrackColours[0] : kWhite;
    }

    // The small font: ink on nothing, grey table.
    CCanvas font(576, 8, kBlack);
    // 96 codes of 6 pixels each fill the 576. The place follows from the code alone: A is 65 and
    // starts at (65 - 32) * 6 = 198.
    for (int code = 32; code < 128; ++code)
        Paste(font, GlyphCell(fonts.fixed.Find(char(code)), 6, 8), (code - 32) * 6, 0);
    const auto grey = ToColourTable(GreyTable());
    out.Resource("SmallFont.bmp", MakeBmpFile(576, 8, GreyPixels(font), grey, 256, 0));

    // The digits: the font's, dark on white.
    CCanvas digitRow(60, 8, kWhite);
    for (int d = 0; d < 10; ++d) {
        CCanvas cell = GlyphCell(fonts.fixed.Find(char('0' + d)), 5, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 5; ++x) {
                CRgb& p = cell.At(x, y);
                // Full ink is 255 in the cell and becomes 0, black on white. The cell takes only 5
                // of the 6 columns used in the strip.
                p = Rgb(255 - int(p.r), 255 - int(p.g), 255 - int(p.b));
            }
        out.Resource("Digit" + std::to_string(d) + ".bmp", MakeBmpFile(5, 8, GreyPixels(cell), grey, 256, 0));
        Paste(digitRow, cell, d * 6, 0);
    }

    // The title picture in its own 256 colours.
    {
        const CCanvas titleCanvas = TitlePicture();
        const auto rgb = ToRgb8(titleCanvas);
        // The title does not share the table of the screens and can use all 256 entries for its
        // glow and gradient.
        const auto titleTable = BuildColourTable({&rgb}, 256, {ToRgb8(kCream), ToRgb8(kOrange)});
        const auto pixels = MapToTable(rgb, 600, 400, titleTable);
        out.Resource("TitleScreen.bmp",
                     MakeBmpFile(600, 400, pixels, ToColourTable(titleTable), 256, kCompressionRle99));
        out.Preview("TitleScreen.png", Indexed(pixels, 600, 400, titleTable));
    }

    out.Resource("GlobalPalette.pal", EncodeLogPalette(GlobalPaletteByRule()));

    // The minus comes first, so index 0 goes to Cursor301 and index 1 to Cursor303.
    const CLayered cursors[2] = {DragCursor(false), DragCursor(true)};
    out.Resource("Cursor301.png", EncodePng(32, 32, 4, cursors[0].Rgba()));
    out.Resource("Cursor303.png", EncodePng(32, 32, 4, cursors[1].Rgba()));
    // The window's icon, and the desktop's at every size of its icon theme.
    const CLayered icon = Layered(ProgramIcon(64), 64);
    // This file holds 64 x 64 pixels; the number in its name is not its size.
    out.Resource("Icon128.png", EncodePng(64, 64, 4, icon.Rgba()));
    // The widths of all six sizes plus a gap of 8 after each, and the height of the largest. A
    // size added to the loop below needs its share here.
    CCanvas icons(16 + 32 + 48 + 64 + 128 + 256 + 6 * 8, 256, Rgb(200, 200, 200));
    int iconX = 0;
    for (int n : {16, 32, 48, 64, 128, 256}) {
        const CLayered sized = Layered(ProgramIcon(n), n);
        out.Resource("tamborillo-" + std::to_string(n) + ".png", EncodePng(n, n, 4, sized.Rgba()));
        Paste(icons, sized.Over(Rgb(200, 200, 200)), iconX, 0);
        iconX += n + 8;
    }
    out.Preview("Icons.png", icons);
    // Drawn from the design at 64, so the SVG has the rods and the round bars that the smallest
    // sizes leave out.
    const std::string svg = ToSvg(ProgramIcon(64), 64, 64, "Tamborillo");
    out.Resource("tamborillo.svg", std::vector<std::uint8_t>(svg.begin(), svg.end()));

    // The review sheet: font, digits, sprites, cursors and icon, enlarged.
    CCanvas review(600, 150, Rgb(200, 200, 200));
    Paste(review, font, 2, 2);
    CCanvas fontOnWhite(576, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 576; ++x)
            fontOnWhite.At(x, y) = Mix(kWhite, kBlack, font.At(x, y).r / 255);
    // The same strip is shown again as dark ink on white, since soft edges look different on the
    // two grounds.
    Paste(review, fontOnWhite, 2, 12);
    Paste(review, digitRow, 2, 22);
    Paste(review, sheet, 2, 32);
    for (int k = 0; k < 2; ++k) {
        // The minus is shown on a dark ground and the plus on a light one, which tests the outline
        // against both.
        CCanvas back = cursors[k].Over(k ? Rgb(240, 240, 240) : Rgb(90, 110, 140));
        back.At(5, 9) = Mix(back.At(5, 9), Rgb(255, 0, 255), 0.6); // the hot spot
        Paste(review, back, 170 + 36 * k, 32);
    }
    Paste(review, icon.Over(Rgb(200, 200, 200)), 250, 32);
    out.Preview("Sheet.png", review, 3);
    out.Preview("Sprites.png", sheet, 10);
}

} // namespace

int main(int argc, char** argv)
{
    const auto usage = [&](std::FILE* to) {
        std::fprintf(
            to,
            "usage: %s RESOURCES [PREVIEWS]\n"
            "Draws every picture of the programs anew: BMP files into the folder RESOURCES and, when\n"
            "PREVIEWS is given, PNG previews of them into that folder.\n",
            argv[0]);
    };
    // Help that was asked for goes to standard output with status 0; a wrong call prints the same
    // text to standard error and ends with 2.
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        usage(stdout);
        return 0;
    }
    // A folder name never begins with a dash here: it is an option we do not know.
    if (argc < 2 || argc > 3 || argv[1][0] == '-' || (argc == 3 && argv[2][0] == '-')) {
        usage(stderr);
        return 2;
    }
    try {
        // Without a second argument the previews path stays empty, which is how CWriter knows to
        // write none.
        CWriter out{argv[1], argc == 3 ? std::filesystem::path(argv[2]) : std::filesystem::path()};
        // A folder that already exists is no error here. Failure to create one throws before
        // anything is drawn and ends in the handler below with status 1.
        std::filesystem::create_directories(out.resources);
        if (!out.previews.empty()) std::filesystem::create_directories(out.previews);
        Run(out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
