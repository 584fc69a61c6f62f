// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A colour while drawing, channels 0..255.
struct CRgb {
    double r = 0, g = 0, b = 0;
};

constexpr CRgb Rgb(int r, int g, int b)
{
    return {double(r), double(g), double(b)};
}
CRgb Mix(CRgb a, CRgb b, double t); // t = 0: a, t = 1: b

struct CPoint {
    double x = 0, y = 0;
};

// Inside test of a shape in pixel coordinates: pixel (x, y) covers the square
// x .. x + 1, y .. y + 1.
using CShape = std::function<bool(double, double)>;

CShape RectShape(double x0, double y0, double x1, double y1);
CShape RoundRectShape(double x0, double y0, double x1, double y1, double radius);
CShape CircleShape(double cx, double cy, double radius);
CShape RingShape(double cx, double cy, double outer, double inner);
CShape PolygonShape(std::vector<CPoint> points);
// Round-capped strokes along a path.
CShape StrokeShape(std::vector<CPoint> points, double width);
CShape Union(std::vector<CShape> shapes);
CShape Minus(CShape a, CShape b);
// Points along an elliptical arc, angles in degrees, 0 to the right, clockwise
// on screen (y grows downwards).
std::vector<CPoint> Arc(double cx, double cy, double rx, double ry, double from, double to, int steps);

class CCanvas {
public:
    CCanvas(int width, int height, CRgb fill = Rgb(255, 255, 255));

    int Width() const { return width; }
    int Height() const { return height; }
    CRgb& At(int x, int y) { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    const CRgb& At(int x, int y) const
    {
        return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    }

    void Blend(int x, int y, CRgb colour, double alpha);
    // Whole pixels x0 .. x1 - 1, y0 .. y1 - 1.
    void FillRect(int x0, int y0, int x1, int y1, CRgb colour);
    void VerticalGradient(int x0, int y0, int x1, int y1, CRgb top, CRgb bottom);
    // A one-pixel outline around whole pixels x0 .. x1 - 1, y0 .. y1 - 1.
    void FrameRect(int x0, int y0, int x1, int y1, CRgb colour);
    // Anti-aliased by 4 x 4 samples per pixel, within the bounding box given.
    void Fill(const CShape& shape, double x0, double y0, double x1, double y1, CRgb colour, double alpha = 1);
    void FillGradient(const CShape& shape, double x0, double y0, double x1, double y1, CRgb top, CRgb bottom);
    // Coverage of a shape as 0..1 per pixel, for masks.
    double Coverage(const CShape& shape, int x, int y) const;

private:
    int width;
    int height;
    std::vector<CRgb> pixels;
};

// A bitmap font: glyph ink 0..1 per pixel.
struct CGlyph {
    int width = 0;
    std::vector<double> ink; // rows x width
};

class CFont {
public:
    // Parses art: a line with the character, then `rows` lines of the glyph.
    // '#' is full ink, '+' half, anything else none. Proportional fonts are
    // trimmed to their inked columns.
    CFont(const char* art, int rows, bool proportional, int spacing);

    int Rows() const { return rows; }
    const CGlyph* Find(char c) const;
    int TextWidth(const std::string& text) const;
    // Draws text with its top-left corner at (x, y); returns the width used.
    int Draw(CCanvas& canvas, int x, int y, const std::string& text, CRgb colour) const;
    void DrawCentred(CCanvas& canvas, int cx, int y, const std::string& text, CRgb colour) const;

private:
    int rows;
    int spacing;
    std::vector<CGlyph> glyphs; // by code
    std::vector<bool> present;
};

// Softens the stair steps of a 1-bit glyph: an empty pixel between two inked
// neighbours at a diagonal step gets a little ink.
void SmoothGlyph(CGlyph& glyph, int rows, double amount);
