#pragma once
// The toolkit's small value types, laid out exactly like their Windows counterparts
// (COLORREF, POINT, RECT) so that they can be handed to Win32 calls as they are.
// Platform-free: only SysColor reads the system (geometry_win.cpp).
#include <cstdint>

#include "foundation/export.h"

// An RGB colour as a Windows colour reference: 0x00BBGGRR.
struct RUVELO_EXPORT Color {
    uint32_t value;

    Color() : value(0) {}
    // Each channel keeps its low 8 bits.
    Color(int red, int green, int blue);

    int red() const { return value & 0xFF; }
    int green() const { return (value >> 8) & 0xFF; }
    int blue() const { return (value >> 16) & 0xFF; }

    // Above 100 percent each channel moves toward 255 (200: white); at 100 or below it
    // is scaled toward 0 (0: black, 100: the colour itself). Percentages outside 0 to
    // 200 wrap, since each channel keeps its low 8 bits.
    Color brightness(int percent) const;

    bool operator==(const Color& o) const { return value == o.value; }
    bool operator!=(const Color& o) const { return value != o.value; }
};

// A colour read from the system colour table (GetSysColor) when it is made.
// Windows build only.
struct RUVELO_EXPORT SysColor : Color {
    explicit SysColor(int index);
};

struct RUVELO_EXPORT Point {
    int32_t x;
    int32_t y;

    Point() : x(0), y(0) {}
    Point(int32_t x, int32_t y) : x(x), y(y) {}
    // From a window message's packed coordinates: x in the low 16 bits and y in the
    // next 16, each a signed 16-bit number; anything above bit 31 is ignored.
    explicit Point(int64_t packed);

    Point operator+(const Point& o) const;
    bool operator==(const Point& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Point& o) const { return !(*this == o); }
    // Row order: by y first, then by x.
    bool operator<(const Point& o) const;
    // Component-wise.
    Point max(const Point& o) const;
    Point min(const Point& o) const;
};

// Margins of a pane.
struct RUVELO_EXPORT Insets {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;

    Insets() : left(0), top(0), right(0), bottom(0) {}
    Insets(int32_t left, int32_t top, int32_t right, int32_t bottom)
        : left(left), top(top), right(right), bottom(bottom)
    {}
    // The total horizontal and vertical margin.
    Point size() const;
};

// A Windows rectangle; right and bottom are exclusive.
struct RUVELO_EXPORT Rect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;

    Rect() : left(0), top(0), right(0), bottom(0) {}
    Rect(Point origin, Point size);

    bool operator==(const Rect& o) const;
    bool operator!=(const Rect& o) const { return !(*this == o); }
    bool isNull() const;
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    Point origin() const { return Point(left, top); }
    Point size() const;
    Rect toOrigin() const;

    Rect& moveBy(int32_t dx, int32_t dy);
    // Puts the top-left corner at the point, keeping the size.
    Rect& moveTo(Point p);
    // Grows by the insets; narrow shrinks by them.
    Rect& extend(const Insets& insets);
    Rect& narrow(const Insets& insets);

    // As the system's IntersectRect: an empty result is the all-zero rectangle.
    Rect intersect(const Rect& o) const;
    // As the system's UnionRect: an empty rectangle does not count.
    Rect join(const Rect& o) const;
    Rect scale(Point factor) const;
    // Each coordinate times the factor, truncated toward zero.
    Rect scale(double factor) const;
    // left <= x < right and top <= y < bottom.
    bool includes(Point p) const;
};
