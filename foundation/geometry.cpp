/*
 * Does the arithmetic of colours, points, margins and rectangles. Most integer coordinate work
 * goes through add, sub and mul, which compute in 64 bits and let wrap cut the result to 32, while
 * scaling by a double goes through truncate. Rectangles may become inverted on the way; intersect
 * and join ask isEmpty first, so such a rectangle counts as having no area.
 */
#include "foundation/geometry.h"

#include <cmath>

namespace {

// Sums and products wrap like the machine's 32-bit arithmetic instead of being
// undefined on overflow.
int32_t wrap(int64_t v)
{
    // Keeps the low 32 bits: 2147483647 + 1 comes out as -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

int32_t add(int32_t a, int32_t b)
{
    return wrap(static_cast<int64_t>(a) + b);
}

int32_t sub(int32_t a, int32_t b)
{
    return wrap(static_cast<int64_t>(a) - b);
}

int32_t mul(int32_t a, int32_t b)
{
    return wrap(static_cast<int64_t>(a) * b);
}

// Truncates toward zero; values beyond the 32-bit range stop at its ends and a NaN
// gives 0, where a plain conversion would be undefined.
int32_t truncate(double v)
{
    if (std::isnan(v))
        return 0;
    // The range tests must precede the cast; both limits are exact as doubles.
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

bool isEmpty(const Rect& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

int channel(int c, int percent)
{
    // The 64-bit percentage widens the products below, so a large one cannot overflow int.
    // Examples: 101 at 50 percent is (5050 + 50) / 100 = 51, and 100 at 150 percent is 100 + (155
    // * 50 + 49) / 100 = 177.
    int64_t p = percent;
    int64_t v = p > 100 ? c + ((255 - c) * (p - 100) + 49) / 100 : (c * p + 50) / 100;
    return static_cast<int>(v & 0xFF);
}

}  // namespace

Color::Color(int red, int green, int blue)
    : value((static_cast<uint32_t>(red) & 0xFF) | (static_cast<uint32_t>(green) & 0xFF) << 8 |
            (static_cast<uint32_t>(blue) & 0xFF) << 16)
{}

Color Color::brightness(int percent) const
{
    return Color(channel(red(), percent), channel(green(), percent), channel(blue(), percent));
}

// The step through int16_t extends the sign: a low word of 0xFFFF gives x = -1, as happens left of
// the origin.
Point::Point(int64_t packed)
    : x(static_cast<int16_t>(static_cast<uint16_t>(packed & 0xFFFF))),
      y(static_cast<int16_t>(static_cast<uint16_t>((packed >> 16) & 0xFFFF)))
{}

Point Point::operator+(const Point& o) const
{
    return Point(add(x, o.x), add(y, o.y));
}

bool Point::operator<(const Point& o) const
{
    return y < o.y || (y == o.y && x < o.x);
}

Point Point::max(const Point& o) const
{
    return Point(x > o.x ? x : o.x, y > o.y ? y : o.y);
}

Point Point::min(const Point& o) const
{
    return Point(x < o.x ? x : o.x, y < o.y ? y : o.y);
}

Point Insets::size() const
{
    return Point(add(left, right), add(top, bottom));
}

Rect::Rect(Point origin, Point size)
    : left(origin.x), top(origin.y), right(add(origin.x, size.x)), bottom(add(origin.y, size.y))
{}

bool Rect::operator==(const Rect& o) const
{
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
}

// Stricter than isEmpty: both extents must be zero, at whatever position. A rectangle 0 wide and 5
// high is empty but not null.
bool Rect::isNull() const
{
    return right == left && bottom == top;
}

Point Rect::size() const
{
    return Point(sub(right, left), sub(bottom, top));
}

Rect Rect::toOrigin() const
{
    return Rect(Point(0, 0), size());
}

Rect& Rect::moveBy(int32_t dx, int32_t dy)
{
    left = add(left, dx);
    right = add(right, dx);
    top = add(top, dy);
    bottom = add(bottom, dy);
    return *this;
}

Rect& Rect::moveTo(Point p)
{
    Point s = size();
    *this = Rect(p, s);
    return *this;
}

Rect& Rect::extend(const Insets& i)
{
    left = sub(left, i.left);
    top = sub(top, i.top);
    right = add(right, i.right);
    bottom = add(bottom, i.bottom);
    return *this;
}

// Nothing is clamped: a width of 10 narrowed by 6 on each side leaves left 6 and right 4, which
// isEmpty reports as empty.
Rect& Rect::narrow(const Insets& i)
{
    left = add(left, i.left);
    top = add(top, i.top);
    right = sub(right, i.right);
    bottom = sub(bottom, i.bottom);
    return *this;
}

Rect Rect::intersect(const Rect& o) const
{
    Rect r;
    // Since right and bottom are exclusive, rectangles that merely touch do not overlap: 0 to 10
    // and 10 to 20 share nothing.
    if (isEmpty(*this) || isEmpty(o) || left >= o.right || o.left >= right || top >= o.bottom ||
        o.top >= bottom)
        return r;  // no overlap: all zero
    r.left = left > o.left ? left : o.left;
    r.top = top > o.top ? top : o.top;
    r.right = right < o.right ? right : o.right;
    r.bottom = bottom < o.bottom ? bottom : o.bottom;
    return r;
}

Rect Rect::join(const Rect& o) const
{
    // Without these tests an empty rectangle at (0, 0) would stretch the result to the origin.
    if (isEmpty(*this))
        return isEmpty(o) ? Rect() : o;
    if (isEmpty(o))
        return *this;
    Rect r;
    r.left = left < o.left ? left : o.left;
    r.top = top < o.top ? top : o.top;
    r.right = right > o.right ? right : o.right;
    r.bottom = bottom > o.bottom ? bottom : o.bottom;
    return r;
}

// A negative factor swaps the edges, so the result counts as empty.
Rect Rect::scale(Point f) const
{
    Rect r;
    r.left = mul(left, f.x);
    r.right = mul(right, f.x);
    r.top = mul(top, f.y);
    r.bottom = mul(bottom, f.y);
    return r;
}

Rect Rect::scale(double f) const
{
    Rect r;
    // Edges are truncated one by one, so the width may not scale evenly: 1 to 4 times 0.5 becomes
    // 0 to 2.
    r.left = truncate(left * f);
    r.top = truncate(top * f);
    r.right = truncate(right * f);
    r.bottom = truncate(bottom * f);
    return r;
}

bool Rect::includes(Point p) const
{
    return left <= p.x && p.x < right && top <= p.y && p.y < bottom;
}
