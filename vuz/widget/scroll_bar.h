#pragma once
// The self-drawn scroll bar of tables, drop-down lists and forms. It never moves
// itself: it reports what the user did (IScrollEvent) and its listeners decide,
// calling setPosition. Computed in a vertical frame; a horizontal bar is the same
// bar with x and y swapped.
#include "foundation/export.h"
#include "vuz/widget/widget.h"
#include "vuz/window/window.h"

// Kinds of scroll events.
enum : int {
    SCROLL_LINE_BACK = 0,
    SCROLL_LINE_FORWARD = 1,
    SCROLL_PAGE_BACK = 2,
    SCROLL_PAGE_FORWARD = 3,
    SCROLL_THUMB_RELEASED = 4,
    SCROLL_THUMB_DRAGGED = 5,
    SCROLL_TO_START = 6,
    SCROLL_TO_END = 7,
};

class RUVELO_EXPORT IScrollEvent : public virtual IEvent {
public:
    ~IScrollEvent() override;
    virtual int getKind() = 0;
    virtual int getValue() = 0;
};

RUVELO_EXPORT IScrollEvent* createScrollEvent(int kind, int value);

class RUVELO_EXPORT IScrollBar : public IWindow {
public:
    virtual void addListener(EventListener* l) = 0;
    virtual void removeListener(EventListener* l) = 0;
    virtual int getPosition() = 0;
    virtual int getMinimum() = 0;
    // The maximum position + page - 1.
    virtual int getTotal() = 0;
    virtual int getPage() = 0;
    virtual void setPosition(int p) = 0;
    virtual void setRange(int minimum, int total, int page, bool autoHide) = 0;
    // The vertical bar returns the point, the horizontal one swaps x and y.
    virtual Point transpose(Point const& p) = 0;

    // Parts: 1 first arrow, 2 second arrow, 3 page back, 4 page forward, 5 thumb.
    // The rectangle of a part in the bar's coordinates (its host's); the part under
    // a point (0 for none).
    virtual Rect partRect(int part) = 0;
    virtual int partAt(Point const& p) = 0;
    virtual int getMaximum() = 0;
};

RUVELO_EXPORT IWindow* createScrollBar(bool vertical);

// A level meter: a column of green two-pixel bars lit from the bottom.
class RUVELO_EXPORT IMeter : public IWindow {
public:
    virtual void setLevel(int percent) = 0;
    virtual void setTooltip(string const& text) = 0;
    // Bars lit at the current level for a meter `height` pixels high inside.
    virtual int litBars(int innerHeight) = 0;
};
RUVELO_EXPORT IWindow* createMeter();

// Recent values of a monitored number as a row of thin coloured bars after a
// caption; each bar is coloured by the first threshold above its value.
class RUVELO_EXPORT IBarHistory : public IWindow, public IStatic {
public:
    virtual void addValue(int v) = 0;
    // The height of a bar for a value in a box `height` pixels high.
    virtual int barHeight(int value, int height) = 0;
    // The index of the colour a value is drawn in.
    virtual unsigned colourIndex(int value) = 0;
    virtual vector<int> const& history() = 0;
};
RUVELO_EXPORT IWindow* createBarHistory(string const& caption, int widthChars, int bias, int fullScale,
                                        vector<int> const& thresholds, vector<string> const& names,
                                        vector<Color> const& colours);
