// SPDX-License-Identifier: MIT
#include "tools/artwork/vector.h"

#include <cstdio>

namespace {

// Renders one description of a picture in two ways: Paint fills canvases with it and ToSvg writes
// it as markup. The Vector functions pack their arguments into the shared fields of CVectorShape,
// whose meaning depends on the kind. ToShape and SvgShape each decode those fields, so a new kind
// or a changed field has to be handled in both, or pixels and SVG will differ. Items are taken in
// list order by both paths, which keeps later ones on top.
const CRgb kOpaque = Rgb(255, 255, 255);

CShape ToShape(const CVectorShape& s)
{
    switch (s.kind) {
    case CVectorShape::CKind::Rect:
        return RectShape(s.x0, s.y0, s.x1, s.y1);
    case CVectorShape::CKind::RoundRect:
        return RoundRectShape(s.x0, s.y0, s.x1, s.y1, s.size);
    case CVectorShape::CKind::Ellipse:
        // Captures copies, so the test doesn't depend on s staying alive. With centre (10, 10) and
        // radii 4 and 2, the point (12, 11) gives 0.25 + 0.25 and is inside, while (14, 11) gives
        // 1.25 and is outside. Both radii must be non-zero.
        return [cx = s.x0, cy = s.y0, rx = s.x1, ry = s.y1](double x, double y) {
            const double dx = (x - cx) / rx, dy = (y - cy) / ry;
            return dx * dx + dy * dy <= 1;
        };
    case CVectorShape::CKind::Circle:
        return CircleShape(s.x0, s.y0, s.x1);
    case CVectorShape::CKind::Stroke:
        return StrokeShape(s.points, s.size);
    }
    // Reached only if kind holds a value outside the enumeration, as each case returns.
    return RectShape(0, 0, 0, 0);
}

CShape ToShape(const CVectorItem& item)
{
    // One part needs no union; several, or none, go through Union.
    if (item.parts.size() == 1) return ToShape(item.parts.front());
    std::vector<CShape> shapes;
    for (const CVectorShape& part : item.parts)
        shapes.push_back(ToShape(part));
    return Union(std::move(shapes));
}

std::string Number(double v)
{
    char text[32];
    // Four significant digits without trailing zeros: 12.3456 becomes 12.35 and 3.0 becomes 3.
    std::snprintf(text, sizeof text, "%.4g", v);
    return text;
}

std::string Hex(CRgb c)
{
    // Adding 0.5 before truncating rounds to nearest. Clamping first keeps each channel within two
    // hex digits, so the text with its # and terminator exactly fills the eight bytes.
    const auto channel = [](double v) { return int(std::clamp(v, 0.0, 255.0) + 0.5); };
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", channel(c.r), channel(c.g), channel(c.b));
    return text;
}

// fill goes in unchanged, so it can be a hex colour or a reference to a gradient.
std::string SvgShape(const CVectorShape& s, const std::string& fill)
{
    switch (s.kind) {
    case CVectorShape::CKind::Rect:
    case CVectorShape::CKind::RoundRect: {
        // SVG wants a size where the shape stores opposite corners: (2, 3) and (10, 8) give width
        // 8 and height 5.
        std::string rect = "<rect x=\"" + Number(s.x0) + "\" y=\"" + Number(s.y0) + "\" width=\"" +
                           Number(s.x1 - s.x0) + "\" height=\"" + Number(s.y1 - s.y0) + "\"";
        if (s.kind == CVectorShape::CKind::RoundRect) rect += " rx=\"" + Number(s.size) + "\"";
        return rect + " fill=\"" + fill + "\"/>";
    }
    case CVectorShape::CKind::Ellipse:
        return "<ellipse cx=\"" + Number(s.x0) + "\" cy=\"" + Number(s.y0) + "\" rx=\"" + Number(s.x1) +
               "\" ry=\"" + Number(s.y1) + "\" fill=\"" + fill + "\"/>";
    case CVectorShape::CKind::Circle:
        return "<circle cx=\"" + Number(s.x0) + "\" cy=\"" + Number(s.y0) + "\" r=\"" + Number(s.x1) +
               "\" fill=\"" + fill + "\"/>";
    case CVectorShape::CKind::Stroke: {
        std::string path;
        // The first point moves the pen and the rest draw lines: (1, 2) and (5, 6) give "M1 2 L5
        // 6".
        for (const CPoint& p : s.points)
            path += (path.empty() ? "M" : " L") + Number(p.x) + " " + Number(p.y);
        // The item's paint goes to the stroke; fill is none because SVG would otherwise fill the
        // area the path encloses.
        return "<path d=\"" + path + "\" fill=\"none\" stroke=\"" + fill + "\" stroke-width=\"" +
               Number(s.size) + "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>";
    }
    }
    return "";
}

} // namespace

CVectorShape VectorRect(double x0, double y0, double x1, double y1)
{
    // The values follow the field order of CVectorShape: kind, x0, y0, x1, y1, size, points.
    return {CVectorShape::CKind::Rect, x0, y0, x1, y1, 0, {}};
}

CVectorShape VectorRoundRect(double x0, double y0, double x1, double y1, double radius)
{
    return {CVectorShape::CKind::RoundRect, x0, y0, x1, y1, radius, {}};
}

CVectorShape VectorEllipse(double cx, double cy, double rx, double ry)
{
    return {CVectorShape::CKind::Ellipse, cx, cy, rx, ry, 0, {}};
}

CVectorShape VectorCircle(double cx, double cy, double radius)
{
    // Only x1 is read as the radius when drawing or writing a circle; y1 just repeats it.
    return {CVectorShape::CKind::Circle, cx, cy, radius, radius, 0, {}};
}

CVectorShape VectorStroke(std::vector<CPoint> points, double width)
{
    return {CVectorShape::CKind::Stroke, 0, 0, 0, 0, width, std::move(points)};
}

void Paint(const CVectorPicture& picture, CCanvas& colour, CCanvas* alpha)
{
    for (const CVectorItem& item : picture.items) {
        // Built once per item and used for both canvases, so colour and alpha cover the same
        // outline.
        const CShape shape = ToShape(item);
        if (item.bottom)
            colour.FillGradient(shape, picture.x0, item.gradientTop, picture.x1, item.gradientBottom,
                                item.colour, *item.bottom);
        else
            colour.Fill(shape, picture.x0, picture.y0, picture.x1, picture.y1, item.colour);
        if (alpha) alpha->Fill(shape, picture.x0, picture.y0, picture.x1, picture.y1, kOpaque);
    }
}

std::string ToSvg(const CVectorPicture& picture, int width, int height, const std::string& title)
{
    // Collected separately so that the gradient definitions can precede the shapes in the
    // document.
    std::string defs, body;
    int gradients = 0;
    for (const CVectorItem& item : picture.items) {
        std::string fill = Hex(item.colour);
        if (item.bottom) {
            // Numbers only the items with a gradient, from 1, which keeps ids unique within the
            // document.
            const std::string id = "gradient" + std::to_string(++gradients);
            // User space units put the stops at picture coordinates, so all parts of an item share
            // one gradient instead of each restarting it. Equal x values make it vertical.
            defs += "    <linearGradient id=\"" + id + "\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"" +
                    Number(item.gradientTop) + "\" x2=\"0\" y2=\"" + Number(item.gradientBottom) +
                    "\">\n      <stop offset=\"0\" stop-color=\"" + Hex(item.colour) +
                    "\"/>\n      <stop offset=\"1\" stop-color=\"" + Hex(*item.bottom) +
                    "\"/>\n    </linearGradient>\n";
            fill = "url(#" + id + ")";
        }
        // Parts become separate elements with the same opaque paint, so where they overlap they
        // look like one shape.
        for (const CVectorShape& part : item.parts)
            body += "  " + SvgShape(part, fill) + "\n";
    }
    const std::string w = std::to_string(width), h = std::to_string(height);
    // The view box equals the pixel size, so one shape unit is one pixel. The defs element is left
    // out when there are no gradients.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
           w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h + "\">\n  <title>" + title +
           "</title>\n" + (defs.empty() ? "" : "  <defs>\n" + defs + "  </defs>\n") + body + "</svg>\n";
}
