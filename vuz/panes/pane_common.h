#pragma once
// What every layout pane shares: the reading of size-query arguments, the cap
// of pane results and the gathering of children for one pass.
#include "foundation/vector.h"
#include "vuz/window/bounds_context.h"
#include "vuz/window/window.h"

namespace panes {

// A size-query argument that offers an extent (1 to 16383) rather than asking
// for the minimum (0), the maximum (16384) or the natural size (-1).
inline bool isDefinite(int v)
{
    return (unsigned)(v - 1) <= 16382u;
}

inline int capExtent(int v)
{
    return v > SIZE_MAXIMUM ? SIZE_MAXIMUM : v;
}

inline int atLeastZero(int v)
{
    return v < 0 ? 0 : v;
}

// The children of w in child order; with visibleOnly only those whose own
// visible flag is set (a pane measures what it would show).
void childrenOf(IWindow* w, vector<IWindow*>& out, bool visibleOnly);

// The i-th child of w counting every child, or null.
IWindow* childAt(IWindow* w, unsigned i);

// Marks a layout pass for as long as it lives; passes nest (a pane's layout
// places children whose own layouts run inside it). While a pass runs, the
// sizes a pane answers cannot change, so panes remember them: without that a
// pane nested d deep is asked again by each of the d panes above it.
class LayoutPass {
public:
    LayoutPass();
    ~LayoutPass();
    static bool active();
    // Changes when the outermost pass begins and when it ends.
    static unsigned generation();
};

// The last few size-query answers of one pane within the current pass.
class SizeCache {
public:
    SizeCache() : next(0) {}
    bool find(int w, int h, Point& out) const;
    void store(int w, int h, Point size);

private:
    struct Slot {
        unsigned generation = 0;
        int w = 0, h = 0;
        Point size;
    };
    Slot slots[4];
    unsigned next;
};

// The bounds context of one layout pass, made when the first native child is
// placed: only native windows have moves to defer, and a pass over lightweight
// children alone then costs no system call. Released (committing the moves)
// with the pass.
class PlaceContext {
public:
    IBoundsContext* forChild(IWindow* child)
    {
        if (!child->isRealized() || child->isLightweight())
            return nullptr;
        if (!ctx)
            ctx = createBoundsContext();
        return ctx;
    }

private:
    Reference<IBoundsContext> ctx;
};

// A pane whose size answers are remembered for the current pass: it measures once
// per distinct query (see SizeCache) and answers repeats from memory.
template <class Base>
class MeasuredPane : public Base {
public:
    Point computeSize(int w, int h) override
    {
        Point size;
        if (!sizes.find(w, h, size)) {
            size = measure(w, h);
            sizes.store(w, h, size);
        }
        return size;
    }

protected:
    virtual Point measure(int w, int h) = 0;
    SizeCache sizes;
};

}  // namespace panes
