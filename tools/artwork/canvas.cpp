// SPDX-License-Identifier: MIT
#include "tools/artwork/canvas.h"

#include <numbers>
#include <sstream>

// Draws anti-aliased pictures in memory on a grid of floating-point colours. Shapes are inside
// tests held as closures, so they can be nested through Union and Minus without building any
// geometry. Fill and FillGradient turn such a test into a fraction per pixel through Coverage and
// pass it to Blend as opacity. Fonts take the same last step: the constructor parses text art into
// ink values, and Draw blends them pixel by pixel. Drawing clips to the canvas, whereas At does no
// bounds check of its own.
CRgb Mix(CRgb a, CRgb b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

CShape RectShape(double x0, double y0, double x1, double y1)
{
    // The low edges belong to the shape and the high edges do not, so rectangles sharing an edge
    // never both claim a point on it.
    return [=](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
}

CShape RoundRectShape(double x0, double y0, double x1, double y1, double radius)
{
    return [=](double x, double y) {
        if (x < x0 || x >= x1 || y < y0 || y >= y1) return false;
        // The point is clamped to the rectangle inset by the radius, then measured against that
        // nearest point, so only the corners get rounded. With a box 0..10 and radius 3, (1, 1)
        // clamps to (3, 3) and 8 <= 9 is inside, while (0.5, 0.5) gives 12.5 and is outside. The
        // radius may be at most half of either side, since std::clamp needs its low bound not
        // above the high one.
        const double cx = std::clamp(x, x0 + radius, x1 - radius);
        const double cy = std::clamp(y, y0 + radius, y1 - radius);
        const double dx = x - cx, dy = y - cy;
        return dx * dx + dy * dy <= radius * radius;
    };
}

CShape CircleShape(double cx, double cy, double radius)
{
    return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius; };
}

CShape RingShape(double cx, double cy, double outer, double inner)
{
    return [=](double x, double y) {
        const double d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        return d <= outer * outer && d >= inner * inner;
    };
}

CShape PolygonShape(std::vector<CPoint> points)
{
    return [points = std::move(points)](double x, double y) {
        bool inside = false;
        // j trails i by one, starting at the last point, so the outline closes itself. With no
        // points the subtraction wraps, but the loop never runs and j goes unused.
        for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const CPoint& a = points[i];
            const CPoint& b = points[j];
            // Even-odd rule: each edge crossed to the right of the point flips the result. The
            // strict comparison on both ends skips horizontal edges, which keeps the divisor
            // nonzero, and counts a shared vertex consistently.
            if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
        }
        return inside;
    };
}

CShape StrokeShape(std::vector<CPoint> points, double width)
{
    // Half the width, squared, so distances can be compared without a square root: width 4 gives
    // 4.
    const double r2 = width * width / 4;
    return [points = std::move(points), r2](double x, double y) {
        // A single point still gets one pass, as a segment of zero length, and yields a round dot.
        // An empty path contains nothing.
        for (std::size_t i = 0; i + 1 < points.size() || (points.size() == 1 && i == 0); ++i) {
            const CPoint a = points[i];
            const CPoint b = points.size() == 1 ? a : points[i + 1];
            const double dx = b.x - a.x, dy = b.y - a.y;
            const double len2 = dx * dx + dy * dy;
            double t = len2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / len2 : 0;
            // Limiting the projection to the segment makes points past an end measure to the
            // endpoint itself, which forms the round caps and joins.
            t = std::clamp(t, 0.0, 1.0);
            const double px = a.x + t * dx - x, py = a.y + t * dy - y;
            if (px * px + py * py <= r2) return true;
            if (points.size() == 1) break;
        }
        return false;
    };
}

CShape Union(std::vector<CShape> shapes)
{
    return [shapes = std::move(shapes)](double x, double y) {
        for (const auto& s : shapes)
            if (s(x, y)) return true;
        return false;
    };
}

CShape Minus(CShape a, CShape b)
{
    return [a = std::move(a), b = std::move(b)](double x, double y) { return a(x, y) && !b(x, y); };
}

std::vector<CPoint> Arc(double cx, double cy, double rx, double ry, double from, double to, int steps)
{
    std::vector<CPoint> points;
    // Both ends are included, giving steps + 1 points: 0 to 90 in 2 steps yields 0, 45 and 90
    // degrees. steps must be positive, as it is the divisor.
    for (int i = 0; i <= steps; ++i) {
        const double a = (from + (to - from) * i / steps) * std::numbers::pi / 180;
        points.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return points;
}

CCanvas::CCanvas(int w, int h, CRgb fill) : width(w), height(h), pixels(std::size_t(w) * std::size_t(h), fill)
{
}

void CCanvas::Blend(int x, int y, CRgb colour, double alpha)
{
    // This check has to come before At, which indexes the pixels unchecked.
    if (x < 0 || y < 0 || x >= width || y >= height || alpha <= 0) return;
    CRgb& p = At(x, y);
    p = Mix(p, colour, std::min(alpha, 1.0));
}

void CCanvas::FillRect(int x0, int y0, int x1, int y1, CRgb colour)
{
    for (int y = std::max(y0, 0); y < std::min(y1, height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, width); ++x)
            At(x, y) = colour;
}

void CCanvas::VerticalGradient(int x0, int y0, int x1, int y1, CRgb top, CRgb bottom)
{
    for (int y = std::max(y0, 0); y < std::min(y1, height); ++y) {
        // Dividing by the row count less one lets the last row reach bottom exactly: rows 0..4 get
        // 0, 0.25, 0.5, 0.75 and 1. A single row takes top. The unclipped y0 and y1 are used, so a
        // partly hidden gradient keeps its slope.
        const CRgb c = Mix(top, bottom, y1 - y0 > 1 ? double(y - y0) / (y1 - y0 - 1) : 0);
        for (int x = std::max(x0, 0); x < std::min(x1, width); ++x)
            At(x, y) = c;
    }
}

void CCanvas::FrameRect(int x0, int y0, int x1, int y1, CRgb colour)
{
    // The top and bottom strips include the corners; the side strips fill only the rows between.
    FillRect(x0 - 1, y0 - 1, x1 + 1, y0, colour);
    FillRect(x0 - 1, y1, x1 + 1, y1 + 1, colour);
    FillRect(x0 - 1, y0, x0, y1, colour);
    FillRect(x1, y0, x1 + 1, y1, colour);
}

double CCanvas::Coverage(const CShape& shape, int x, int y) const
{
    int hits = 0;
    // Samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel in each direction, so a
    // half-covered pixel gives 8 / 16 = 0.5.
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
            if (shape(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4)) ++hits;
    return hits / 16.0;
}

void CCanvas::Fill(const CShape& shape, double x0, double y0, double x1, double y1, CRgb colour, double alpha)
{
    // The box is widened to whole pixels, 2.3 .. 5.1 becoming pixels 2 to 5. It only limits which
    // pixels are sampled, so a shape reaching past it is cut off there.
    for (int y = std::max(int(std::floor(y0)), 0); y < std::min(int(std::ceil(y1)), height); ++y)
        for (int x = std::max(int(std::floor(x0)), 0); x < std::min(int(std::ceil(x1)), width); ++x)
            Blend(x, y, colour, alpha * Coverage(shape, x, y));
}

void CCanvas::FillGradient(const CShape& shape, double x0, double y0, double x1, double y1, CRgb top,
                           CRgb bottom)
{
    for (int y = std::max(int(std::floor(y0)), 0); y < std::min(int(std::ceil(y1)), height); ++y) {
        // Colour is taken at the row's centre. The clamp matters because the widened box can start
        // above y0: with y0 = 2.8, row 2 has its centre at 2.5. Heights below 1 count as 1, which
        // avoids dividing by zero.
        const CRgb c = Mix(top, bottom, std::clamp((y + 0.5 - y0) / std::max(y1 - y0, 1.0), 0.0, 1.0));
        for (int x = std::max(int(std::floor(x0)), 0); x < std::min(int(std::ceil(x1)), width); ++x)
            Blend(x, y, c, Coverage(shape, x, y));
    }
}

void SmoothGlyph(CGlyph& glyph, int rows, double amount)
{
    const int w = glyph.width;
    auto ink = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < rows ? glyph.ink[std::size_t(y * w + x)] : 0.0;
    };
    // Results go to a copy while the tests read the original, so added ink never triggers more
    // smoothing.
    std::vector<double> out = glyph.ink;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < w; ++x) {
            if (ink(x, y) > 0) continue;
            // Two orthogonal neighbours at a corner whose diagonal is empty: a stair step.
            const int dx[4] = {1, 1, -1, -1}, dy[4] = {1, -1, 1, -1};
            for (int k = 0; k < 4; ++k)
                if (ink(x + dx[k], y) >= 1 && ink(x, y + dy[k]) >= 1 && ink(x + dx[k], y + dy[k]) <= 0 &&
                    ink(x - dx[k], y - dy[k]) <= 0) {
                    out[std::size_t(y * w + x)] = amount;
                    break;
                }
        }
    glyph.ink = out;
}

CFont::CFont(const char* art, int glyphRows, bool proportional, int glyphSpacing)
    : rows(glyphRows), spacing(glyphSpacing), glyphs(128), present(128, false)
{
    std::istringstream in(art);
    std::string line;
    std::getline(in, line); // the empty first line
    while (std::getline(in, line)) {
        // Blank lines are skipped only between glyphs; within a glyph the row loop below reads
        // them as empty rows.
        if (line.empty()) continue;
        // The middle dot, the one character beyond ASCII, has the cell of 127.
        const auto code = line == "\u00b7" ? std::uint8_t(127) : static_cast<unsigned char>(line[0]);
        std::vector<std::string> art_rows;
        for (int r = 0; r < rows && std::getline(in, line); ++r)
            art_rows.push_back(line);
        // The widest row sets the width, and shorter rows keep zero ink on their right.
        int w = 0;
        for (const auto& s : art_rows)
            w = std::max(w, int(s.size()));
        CGlyph g;
        g.width = w;
        g.ink.assign(std::size_t(w * rows), 0.0);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < int(art_rows[std::size_t(r)].size()); ++c) {
                const char ch = art_rows[std::size_t(r)][std::size_t(c)];
                g.ink[std::size_t(r * w + c)] = ch == '#' ? 1.0 : ch == '+' ? 0.55 : 0.0;
            }
        if (proportional && code != ' ') {
            // These start values mean no ink found. A glyph without ink fails the test below and
            // keeps its full width.
            int first = w, last = -1;
            for (int c = 0; c < w; ++c)
                for (int r = 0; r < rows; ++r)
                    if (g.ink[std::size_t(r * w + c)] > 0)
                        first = std::min(first, c), last = std::max(last, c);
            if (last >= first) {
                CGlyph t;
                t.width = last - first + 1;
                for (int r = 0; r < rows; ++r)
                    for (int c = first; c <= last; ++c)
                        t.ink.push_back(g.ink[std::size_t(r * w + c)]);
                g = t;
            }
        }
        // Glyphs with higher codes are still read, so that parsing stays in step, but are not
        // stored.
        if (code < 128) {
            glyphs[code] = g;
            present[code] = true;
        }
    }
    // Art without a space gets a blank one, so Find(' ') always succeeds.
    if (!present[' ']) {
        glyphs[' '].width = proportional ? 2 : 0;
        glyphs[' '].ink.assign(std::size_t(glyphs[' '].width * rows), 0.0);
        present[' '] = true;
    }
}

const CGlyph* CFont::Find(char c) const
{
    // Plain char may be negative, so it is made unsigned before serving as an index. The returned
    // pointer refers into the font's own storage.
    const auto code = static_cast<unsigned char>(c);
    return code < 128 && present[code] ? &glyphs[code] : nullptr;
}

int CFont::TextWidth(const std::string& text) const
{
    int w = 0;
    // Characters without a glyph take no room, just as in Draw, which DrawCentred relies on.
    // Widths 5 and 3 with spacing 1 give 6 + 4 - 1 = 9.
    for (char c : text)
        if (const CGlyph* g = Find(c)) w += g->width + spacing;
    return w > 0 ? w - spacing : 0;
}

int CFont::Draw(CCanvas& canvas, int x, int y, const std::string& text, CRgb colour) const
{
    const int x0 = x;
    for (char c : text) {
        const CGlyph* g = Find(c);
        if (!g) continue;
        // Ink serves as opacity, so empty pixels leave the background untouched.
        for (int r = 0; r < rows; ++r)
            for (int col = 0; col < g->width; ++col)
                canvas.Blend(x + col, y + r, colour, g->ink[std::size_t(r * g->width + col)]);
        x += g->width + spacing;
    }
    return x - x0 - spacing;
}

void CFont::DrawCentred(CCanvas& canvas, int cx, int y, const std::string& text, CRgb colour) const
{
    Draw(canvas, cx - TextWidth(text) / 2, y, text, colour);
}
