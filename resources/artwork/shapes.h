// Shapes as signed distances in pixels (negative inside), for Canvas::fill. Each knows
// the pixels it can touch (`area`), so a fill visits no more than it needs.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "canvas.h"
#include "exact_math.h"

namespace orbitone::artwork {

// The pixels that contain the box from (x0, y0) to (x1, y1), grown by `margin`.
inline PixelRect areaAround(double x0, double y0, double x1, double y1, double margin = 1.0) {
    return {std::int32_t(std::floor(x0 - margin)), std::int32_t(std::floor(y0 - margin)),
            std::int32_t(std::ceil(x1 + margin)), std::int32_t(std::ceil(y1 + margin))};
}

inline PixelRect grown(PixelRect r, std::int32_t by) {
    return {r.left - by, r.top - by, r.right + by, r.bottom + by};
}

struct Disc {
    double cx, cy, radius;
    double operator()(double x, double y) const {
        return std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)) - radius;
    }
    PixelRect area() const { return areaAround(cx - radius, cy - radius, cx + radius, cy + radius); }
};

// The band between two circles around one centre.
struct Ring {
    double cx, cy, inner, outer;
    double operator()(double x, double y) const {
        const double d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
        return std::max(d - outer, inner - d);
    }
    PixelRect area() const { return areaAround(cx - outer, cy - outer, cx + outer, cy + outer); }
};

// A rectangle with rounded corners; edges at the given coordinates (pixel edges, so
// (0, 0, 22, 16) covers exactly pixels 0 .. 21 and 0 .. 15).
struct RoundRect {
    double left, top, right, bottom, radius;
    double operator()(double x, double y) const {
        const double hx = (right - left) / 2.0, hy = (bottom - top) / 2.0;
        const double r = std::min({radius, hx, hy});
        const double qx = std::fabs(x - (left + hx)) - (hx - r);
        const double qy = std::fabs(y - (top + hy)) - (hy - r);
        const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
        return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - r;
    }
    PixelRect area() const { return areaAround(left, top, right, bottom); }
};

inline RoundRect roundRectOf(PixelRect r, double radius) {
    return {double(r.left), double(r.top), double(r.right), double(r.bottom), radius};
}

// The outline of a shape: a band `width` wide centred on its edge.
template <typename Shape>
struct Outline {
    Shape shape;
    double width;
    double operator()(double x, double y) const { return std::fabs(shape(x, y)) - width / 2.0; }
    PixelRect area() const { return grown(shape.area(), std::int32_t(std::ceil(width))); }
};
template <typename Shape>
Outline<Shape> outlineOf(Shape shape, double width) {
    return {shape, width};
}

inline double segmentDistance(double x, double y, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0.0 ? ((x - ax) * dx + (y - ay) * dy) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double px = ax + t * dx - x, py = ay + t * dy - y;
    return std::sqrt(px * px + py * py);
}

// A straight stroke with round ends.
struct Segment {
    double ax, ay, bx, by, width;
    double operator()(double x, double y) const {
        return segmentDistance(x, y, ax, ay, bx, by) - width / 2.0;
    }
    PixelRect area() const {
        return areaAround(std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by),
                          width / 2.0 + 1.0);
    }
};

// A stroke through points in turn, with round joins and ends.
struct Polyline {
    std::vector<double> xs, ys;
    double width = 1.0;
    void add(double x, double y) {
        xs.push_back(x);
        ys.push_back(y);
    }
    double operator()(double x, double y) const {
        double d = 1e9;
        for (std::size_t i = 0; i + 1 < xs.size(); ++i)
            d = std::min(d, segmentDistance(x, y, xs[i], ys[i], xs[i + 1], ys[i + 1]));
        return d - width / 2.0;
    }
    PixelRect area() const {
        return areaAround(*std::min_element(xs.begin(), xs.end()),
                          *std::min_element(ys.begin(), ys.end()),
                          *std::max_element(xs.begin(), xs.end()),
                          *std::max_element(ys.begin(), ys.end()), width / 2.0 + 1.0);
    }
};

// The point at `angle` (radians, counter-clockwise from the positive x axis, as on a
// knob: screen y grows downwards) on the circle of `radius` around (cx, cy).
struct Polar {
    double x, y;
};
inline Polar polar(double cx, double cy, double radius, double angle) {
    return {cx + exactCos(angle) * radius, cy - exactSin(angle) * radius};
}

// How far clockwise from `from` the angle `to` lies, in [0, 2 pi).
inline double clockwiseFrom(double from, double to) {
    double d = from - to;
    while (d < 0.0) d += 2.0 * kPi;
    while (d >= 2.0 * kPi) d -= 2.0 * kPi;
    return d;
}

// A stroke along a circle from angle `start` clockwise through `sweep` radians, with
// round ends.
struct Arc {
    double cx, cy, radius, start, sweep, width;
    double operator()(double x, double y) const {
        const double dx = x - cx, dy = cy - y;
        const double angle = exactAtan2(dy, dx);
        const double rho = std::sqrt(dx * dx + dy * dy);
        double d;
        if (clockwiseFrom(start, angle) <= sweep) {
            d = std::fabs(rho - radius);
        } else {
            const Polar a = polar(cx, cy, radius, start), b = polar(cx, cy, radius, start - sweep);
            d = std::min(std::sqrt((x - a.x) * (x - a.x) + (y - a.y) * (y - a.y)),
                         std::sqrt((x - b.x) * (x - b.x) + (y - b.y) * (y - b.y)));
        }
        return d - width / 2.0;
    }
    PixelRect area() const {
        const double r = radius + width / 2.0;
        return areaAround(cx - r, cy - r, cx + r, cy + r);
    }
};

// An ellipse's outline, tilted by `tilt` radians; the distance is the usual first-order
// estimate (the implicit function over its gradient), good for thin strokes.
struct EllipseOutline {
    double cx, cy, rx, ry, tilt, width;
    double operator()(double x, double y) const {
        const double c = exactCos(tilt), s = exactSin(tilt);
        const double dx = x - cx, dy = cy - y;
        const double u = dx * c + dy * s, v = -dx * s + dy * c;
        const double f = (u * u) / (rx * rx) + (v * v) / (ry * ry) - 1.0;
        const double gu = 2.0 * u / (rx * rx), gv = 2.0 * v / (ry * ry);
        const double g = std::sqrt(gu * gu + gv * gv);
        return (g > 0.0 ? std::fabs(f) / g : 1e9) - width / 2.0;
    }
    PixelRect area() const {
        const double r = std::max(rx, ry) + width;
        return areaAround(cx - r, cy - r, cx + r, cy + r);
    }
};

// Convenience: fill a shape that knows its area.
template <typename Shape>
void fillShape(Canvas& canvas, const Shape& shape, Rgb color, double opacity = 1.0) {
    canvas.fillColor(shape.area(), shape, color, opacity);
}
template <typename Shape, typename Paint>
void paintShape(Canvas& canvas, const Shape& shape, const Paint& paint, double opacity = 1.0) {
    canvas.fill(shape.area(), shape, paint, opacity);
}

}  // namespace orbitone::artwork
