// The scroll bar: range and thumb arithmetic, the repeat of held arrows and
// page areas through the timer manager (so an injected clock drives it), and
// its painting.
#include "vuz/widget/scroll_bar.h"

#include "vuz/gdi/brush.h"
#include "vuz/gdi/dc.h"
#include "vuz/gdi/dpi.h"
#include "vuz/gdi/pen.h"
#include "vuz/window/timer.h"

IScrollEvent::~IScrollEvent()
{}

namespace {

class ScrollEvent : public IScrollEvent {
public:
    ScrollEvent(int kind, int value) : kind(kind), value(value) {}
    int getKind() override { return kind; }
    int getValue() override { return value; }

private:
    int kind, value;
};

// Timer cookies: the first delay before repeating, then the repeat itself.
void* const DELAY_COOKIE = (void*)1;
void* const REPEAT_COOKIE = (void*)2;
unsigned const FIRST_DELAY_MS = 200;
unsigned const REPEAT_MS = 50;

class ScrollBar : public IScrollBar {
public:
    explicit ScrollBar(bool vertical) : vertical(vertical)
    {
        arrow = scaleToDpi(16);
        timerListener = createListener(this, &ScrollBar::onTimer);
        timerListener->retain();
    }
    ~ScrollBar() override
    {
        stopTimers();
        timerListener->release();
        clearHeldListeners(listeners);
    }

    void realize(IWindow* parent) override { createLightweight(parent); }
    void destroyed() override { stopTimers(); }
    void dpiChanged() override { arrow = scaleToDpi(16); }

    void addListener(EventListener* l) override { addHeldListener(listeners, l); }
    void removeListener(EventListener* l) override { removeHeldListener(listeners, l); }
    int getPosition() override { return position; }
    int getMinimum() override { return minimum; }
    int getMaximum() override { return maximum; }
    int getTotal() override { return maximum + page - 1; }
    int getPage() override { return page; }

    void setPosition(int p) override
    {
        int clamped = clampPosition(p);
        // A table sets its bars after every change of its rows: an unchanged position
        // repaints nothing.
        if (clamped == position)
            return;
        Rect before = partRect(5);
        position = clamped;
        if (isRealized()) {
            invalidate(before, false);
            invalidate(partRect(5), false);
        }
    }
    int clampPosition(int p)
    {
        p = p > maximum ? maximum : p;
        return p < minimum ? minimum : p;
    }

    void setRange(int min, int total, int pg, bool hide) override
    {
        int oldMinimum = minimum, oldMaximum = maximum, oldPage = page;
        Rect before = partRect(5);
        minimum = min;
        // 64 bits: a total near the top of the int range must not wrap.
        int64_t max = pg > 0 ? (int64_t)total - pg + 1 : 0;
        maximum = max > 0x7FFFFFFF ? 0x7FFFFFFF : (max < -0x7FFFFFFF ? -0x7FFFFFFF : (int)max);
        page = pg;
        if (page == 0)
            position = 0;
        else if (autoHide)
            setVisible(true);
        autoHide = hide;
        if (autoHide && page == 0)
            setVisible(false);
        if (minimum == oldMinimum && maximum == oldMaximum && page == oldPage) {
            // The same range: only a position the range no longer allows moves the thumb.
            setPosition(position);
            return;
        }
        // What the bar shows of its range is the thumb: the arrows and the track do not
        // change with it. A table's bar is set again on every page of a load, and once the
        // thumb is at its least size at the top, most pages leave every pixel as it was.
        position = clampPosition(position);
        Rect after = partRect(5);
        if (after == before || !isRealized())
            return;
        invalidate(before, false);
        invalidate(after, false);
    }

    Point transpose(Point const& p) override { return vertical ? p : Point(p.y, p.x); }

    // ---- geometry, in the vertical frame relative to the bar's origin ----
    int length()
    {
        Rect b = getBounds();
        return transpose(Point(b.width(), b.height())).y;
    }
    int across()
    {
        Rect b = getBounds();
        return transpose(Point(b.width(), b.height())).x;
    }
    int trackLength() { return length() - 2 * arrow + 2; }
    void thumb(int* offset, int* size)
    {
        int t = trackLength();
        if (maximum > 0) {
            int64_t total = (int64_t)maximum + page;
            int64_t th = total ? ((int64_t)page * t + total / 2) / total : t;
            if (th < 12)
                th = 12;
            *size = (int)th;
            *offset = (int)((int64_t)(t - th) * (position - 0) / maximum);
        } else {
            *size = t;
            *offset = 0;
        }
    }
    // A rectangle given along the axis (start, length) across the full width.
    Rect alongRect(int start, int len)
    {
        Rect b = getBounds();
        Point o = transpose(Point(0, start));
        Point s = transpose(Point(across(), len));
        return Rect(Point(b.left + o.x, b.top + o.y), s);
    }
    Rect partRect(int part) override
    {
        int len = length();
        int off, th;
        thumb(&off, &th);
        int thumbStart = off + arrow - 1;
        int drawn = th < trackLength() - off ? th : trackLength() - off;
        switch (part) {
        case 1:
            return alongRect(0, arrow);
        case 2:
            return alongRect(len - arrow, arrow);
        case 3:
            return alongRect(arrow, thumbStart - arrow);
        case 4:
            return alongRect(thumbStart + drawn, len - arrow - (thumbStart + drawn));
        case 5:
            return alongRect(thumbStart, drawn);
        }
        return Rect();
    }
    int partAt(Point const& p) override
    {
        int found = 0;
        for (int part = 1; part <= 5; ++part) {
            Rect r = partRect(part);
            if (r.width() > 0 && r.height() > 0 && r.includes(p))
                found = part;
        }
        return found;
    }
    int along(Point const& p)
    {
        Rect b = getBounds();
        return transpose(Point(p.x - b.left, p.y - b.top)).y;
    }
    int partStart(int part)
    {
        Rect r = partRect(part);
        Rect b = getBounds();
        return transpose(Point(r.left - b.left, r.top - b.top)).y;
    }

    // ---- input ----
    bool onLButtonDown(int, Point const& p) override
    {
        int part = partAt(p);
        pressed = part;
        if (!part)
            return true;
        dragOffset = along(p) - partStart(part);
        if (part != 3 && part != 4)
            invalidate(partRect(part), false);
        captureCursor();
        if (part != 5)
            startDelay();
        return true;
    }
    bool onLButtonDblClick(int keys, Point const& p) override { return onLButtonDown(keys, p); }

    bool onMouseMove(int, Point const& p) override
    {
        if (pressed == 5) {
            int off, th;
            thumb(&off, &th);
            int free = trackLength() - th;
            if (free > 0) {
                int64_t pos = ((int64_t)maximum * (along(p) - dragOffset - (arrow - 1)) + free / 2) / free;
                if (pos > maximum)
                    pos = maximum;
                if (pos < minimum)
                    pos = minimum;
                send(SCROLL_THUMB_DRAGGED, (int)pos);
            }
            return true;
        }
        if (pressed && partRect(pressed).includes(p)) {
            if (!hasTimer(timerListener, DELAY_COOKIE) && !hasTimer(timerListener, REPEAT_COOKIE))
                startDelay();
        } else {
            stopTimers();
        }
        return true;
    }

    bool onLButtonUp(int, Point const& p) override
    {
        stopTimers();
        int part = pressed;
        if (!part)
            return true;
        bool inside = partRect(part).includes(p);
        pressed = 0;
        if (part != 3 && part != 4)
            invalidate(partRect(part), false);
        releaseCursor();
        if (part == 5)
            send(SCROLL_THUMB_RELEASED, position);
        else if (inside)
            send(part - 1, 0);
        return true;
    }

    void startDelay() { addTimer(FIRST_DELAY_MS, timerListener, DELAY_COOKIE, false); }
    void stopTimers()
    {
        removeTimer(timerListener, DELAY_COOKIE);
        removeTimer(timerListener, REPEAT_COOKIE);
    }
    void onTimer(IEvent* e)
    {
        Reference<IBase> hold(static_cast<IWindow*>(this));
        TimerEvent* t = dynamic_cast<TimerEvent*>(e);
        if (t && t->getCookie() == DELAY_COOKIE)
            addTimer(REPEAT_MS, timerListener, REPEAT_COOKIE, true);
        if (pressed && pressed != 5)
            send(pressed - 1, 0);
    }
    void send(int kind, int value)
    {
        Reference<IBase> hold(static_cast<IWindow*>(this));
        Reference<IScrollEvent> e(createScrollEvent(kind, value));
        fireEvent(listeners, e);
    }

    // ---- size and paint ----
    Point computeSize(int w, int h) override
    {
        Point offer = transpose(Point(w, h));
        int len = offer.y > 2 * arrow ? offer.y : 2 * arrow;
        return transpose(Point(arrow, len));
    }

    void paint(IDC* dc) override
    {
        Rect c = getBounds();
        Color face = SysColor(COLOR_BTNFACE);
        Color dim = face.brightness(90);
        Color shadow = SysColor(COLOR_BTNSHADOW);
        Color light = SysColor(COLOR_BTNHIGHLIGHT);
        fillColor(dc, c, face);
        drawRectColor(dc, c, shadow);
        for (int part = 1; part <= 2; ++part) {
            Rect sq = partRect(part);
            drawRectColor(dc, sq, shadow);
            Rect in = sq;
            in.narrow(Insets(1, 1, 1, 1));
            bool down = pressed == part;
            drawTopLeftColor(dc, in, down ? dim : light);
            drawBottomRightColor(dc, in, down ? light : dim);
            drawArrow(dc, sq, part == 1, down);
        }
        // The track between the arrows in the face colour, the thumb darker: on a light
        // face a thumb lighter than its track read as the track, and the darker rest of
        // the track as a thumb at the other end.
        Rect track = alongRect(arrow, length() - 2 * arrow);
        track.narrow(vertical ? Insets(1, 0, 2, 0) : Insets(0, 1, 0, 1));
        fillColor(dc, track, face);
        Rect th = partRect(5);
        if (th.width() > 0 && th.height() > 0) {
            fillColor(dc, th, dim);
            drawRectColor(dc, th, shadow);
            if (pressed != 5) {
                Rect in = th;
                in.narrow(Insets(1, 1, 1, 1));
                drawTopLeftColor(dc, in, light);
                drawBottomRightColor(dc, in, dim);
            }
        }
    }

    // A small black triangle pointing along the axis, centred in the square.
    void drawArrow(IDC* dc, Rect const& sq, bool back, bool down)
    {
        int cx = (sq.left + sq.right) / 2 + (down ? 1 : 0);
        int cy = (sq.top + sq.bottom) / 2 + (down ? 1 : 0);
        int n = arrow / 4;
        Color ink = isEnabled() ? Color(0, 0, 0) : SysColor(COLOR_GRAYTEXT);
        Reference<IPen> pen(createPen(ink));
        dc->selectPen(pen);
        for (int i = 0; i < n; ++i) {
            // Row i of the triangle: wider away from the tip.
            int a = (back ? -n / 2 + i : n / 2 - i);
            if (vertical)
                dc->drawLine(cx - i, cy + a, cx + i + 1, cy + a);
            else
                dc->drawLine(cx + a, cy - i, cx + a, cy + i + 1);
        }
    }

private:
    bool vertical;
    int arrow;
    int position = 0, minimum = 0, maximum = 0, page = 0;
    bool autoHide = false;
    vector<EventListener*> listeners;
    int pressed = 0;
    int dragOffset = 0;
    EventListener* timerListener;
};

}  // namespace

IScrollEvent* createScrollEvent(int kind, int value)
{
    return new ScrollEvent(kind, value);
}

IWindow* createScrollBar(bool vertical)
{
    return new ScrollBar(vertical);
}
