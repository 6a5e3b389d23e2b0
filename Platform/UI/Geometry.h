#pragma once

#include <algorithm>
#include <cmath>

namespace platform {

// Points (and sizes) in the view tree's coordinate space; a scale-2 screen has two pixels per point.
struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(double x, double y, double w, double h)
        : origin{x, y}
        , size{w, h}
    {
    }
    Rect(Point o, Size s)
        : origin(o)
        , size(s)
    {
    }

    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    Point center() const { return {origin.x + size.width / 2, origin.y + size.height / 2}; }
    bool isEmpty() const { return size.width <= 0 || size.height <= 0; }

    // Minimum edges inside, maximum edges outside, so adjacent rectangles never both hold a point.
    bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    // Every edge inside.
    bool containsInclusive(Point p) const { return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY(); }
    Rect intersection(const Rect& o) const
    {
        double x0 = std::max(minX(), o.minX()), y0 = std::max(minY(), o.minY());
        double x1 = std::min(maxX(), o.maxX()), y1 = std::min(maxY(), o.maxY());
        if (x1 <= x0 || y1 <= y0)
            return Rect(x0, y0, 0, 0);
        return Rect(x0, y0, x1 - x0, y1 - y0);
    }
    // The smallest rectangle holding both; an empty one adds nothing.
    Rect unionWith(const Rect& o) const
    {
        if (o.isEmpty())
            return *this;
        if (isEmpty())
            return o;
        double x0 = std::min(minX(), o.minX()), y0 = std::min(minY(), o.minY());
        return Rect(x0, y0, std::max(maxX(), o.maxX()) - x0, std::max(maxY(), o.maxY()) - y0);
    }
    bool intersects(const Rect& o) const { return !isEmpty() && !o.isEmpty() && !intersection(o).isEmpty(); }
    // Grown to whole units on every side.
    Rect integral() const
    {
        double x0 = std::floor(minX()), y0 = std::floor(minY());
        return Rect(x0, y0, std::ceil(maxX()) - x0, std::ceil(maxY()) - y0);
    }
    Rect offsetBy(double dx, double dy) const { return Rect(origin.x + dx, origin.y + dy, size.width, size.height); }
    bool operator==(const Rect&) const = default;
};

// The part of an affine transform the view tree renders: a scale about the view's centre and a
// translation (enough for flips, pops and slides).
struct Transform {
    double scaleX = 1;
    double scaleY = 1;
    double translateX = 0;
    double translateY = 0;

    static Transform identity() { return {}; }
    static Transform scale(double sx, double sy) { return {sx, sy, 0, 0}; }
    static Transform translation(double tx, double ty) { return {1, 1, tx, ty}; }
    bool isIdentity() const { return scaleX == 1 && scaleY == 1 && translateX == 0 && translateY == 0; }
    bool operator==(const Transform&) const = default;
};

} // namespace platform
