// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/artwork/canvas.h"

// A picture made of a few filled shapes, so that one design is both drawn into
// pixels at any size and written as an SVG file.
struct CVectorShape {
    enum class CKind { Rect, RoundRect, Ellipse, Circle, Stroke };
    CKind kind = CKind::Rect;
    // Rect and RoundRect: the corners; Ellipse: the centre (x0, y0) and the
    // radii (x1, y1); Circle: the centre (x0, y0) and the radius x1.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double size = 0;            // RoundRect: the corners' radius; Stroke: its width
    std::vector<CPoint> points; // Stroke: round-capped, along these
};

CVectorShape VectorRect(double x0, double y0, double x1, double y1);
CVectorShape VectorRoundRect(double x0, double y0, double x1, double y1, double radius);
CVectorShape VectorEllipse(double cx, double cy, double rx, double ry);
CVectorShape VectorCircle(double cx, double cy, double radius);
CVectorShape VectorStroke(std::vector<CPoint> points, double width);

struct CVectorItem {
    CVectorItem(std::vector<CVectorShape> shapes, CRgb fill) : parts(std::move(shapes)), colour(fill) {}
    CVectorItem(std::vector<CVectorShape> shapes, CRgb top, CRgb bottomColour, double from, double to)
        : parts(std::move(shapes)), colour(top), bottom(bottomColour), gradientTop(from), gradientBottom(to)
    {
    }

    std::vector<CVectorShape> parts; // filled as one: their union
    CRgb colour;
    // A vertical gradient: colour at gradientTop to bottom at gradientBottom.
    std::optional<CRgb> bottom;
    double gradientTop = 0, gradientBottom = 0;
};

struct CVectorPicture {
    std::vector<CVectorItem> items; // the first one lowest
    // Where the picture's pixels may be touched: shapes are sampled only here.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Draws the items in order into colour; where alpha is given, each item's
// coverage is added there too (white on black), for pictures with transparency.
void Paint(const CVectorPicture& picture, CCanvas& colour, CCanvas* alpha = nullptr);

// The picture as an SVG document of width x height pixels.
std::string ToSvg(const CVectorPicture& picture, int width, int height, const std::string& title);
