#pragma once
// What the widgets share: the small interfaces that forms talk to (a text in a
// colour, a label column, a hint), the event a widget hands its listeners, and
// the margins and sunken frame of boxed widgets.
#include "foundation/base.h"
#include "foundation/export.h"
#include "vuz/panes/field_table.h"
#include "foundation/geometry.h"
#include "foundation/listener.h"
#include "foundation/string.h"
#include "foundation/vector.h"

class IDC;

// Anything that shows one text in one colour (CAST_STATIC).
class RUVELO_EXPORT IStatic : public virtual IBase {
public:
    virtual void setText(string const& text) = 0;
    virtual void setForeground(Color const& c) = 0;
};

// Supplies a widget's tooltip text on demand.
class RUVELO_EXPORT IHintSource : public virtual IBase {
public:
    virtual string hint() = 0;
};

// The event a widget hands its listeners: it names (and keeps alive) the widget.
class RUVELO_EXPORT IWidgetEvent : public virtual IEvent {
public:
    ~IWidgetEvent() override;
    virtual IBase* getSource() = 0;
};

RUVELO_EXPORT IWidgetEvent* createWidgetEvent(IBase* source);

// A tenth of an em in pixels: the unit of the widgets' inner spacing.
RUVELO_EXPORT int widgetE();
// The inner margins of boxed text widgets: e + 2, e + 1, e + 2, e + 2.
RUVELO_EXPORT Insets textInsets();
// The one-pixel sunken frame of boxed widgets.
RUVELO_EXPORT void drawSunkenBorder(IDC* dc, Rect const& r);
// A text that starts with a capital W overhangs to the left: such texts start one
// pixel further right.
inline int wRule(string const& text)
{
    return (!text.empty() && text[0] == 'W') ? 1 : 0;
}

// Fills a rectangle with a colour (a brush made for the call).
RUVELO_EXPORT void fillColor(IDC* dc, Rect const& r, Color const& c);
// Draws the outline of a rectangle's top-left or bottom-right half in a colour.
RUVELO_EXPORT void drawTopLeftColor(IDC* dc, Rect const& r, Color const& c);
RUVELO_EXPORT void drawBottomRightColor(IDC* dc, Rect const& r, Color const& c);
RUVELO_EXPORT void drawRectColor(IDC* dc, Rect const& r, Color const& c);

// Gives each listener of a list (re-reading its length before every call, so a
// listener may remove itself or others) a widget event of `source`, holding a
// reference on the source meanwhile.
RUVELO_EXPORT void notifyListeners(vector<EventListener*> const& listeners, IBase* source);
// Held listener lists: add takes a reference, remove drops the first equal entry.
RUVELO_EXPORT void addHeldListener(vector<EventListener*>& list, EventListener* l);
RUVELO_EXPORT void removeHeldListener(vector<EventListener*>& list, EventListener* l);
RUVELO_EXPORT void clearHeldListeners(vector<EventListener*>& list);
// Gives each listener of a held list the same event (kept alive meanwhile).
RUVELO_EXPORT void fireEvent(vector<EventListener*> const& listeners, IEvent* event);

// Text measurements the widgets have made (extents of a whole text or of each
// of its characters): what a repaint costs in measuring, for benchmarks.
RUVELO_EXPORT unsigned long long& textMeasureCount();

// Places text on the clipboard as CF_TEXT through the given window handle; false
// when the clipboard could not be opened or emptied.
RUVELO_EXPORT bool copyTextToClipboard(void* windowHandle, string const& text);
// The CF_TEXT on the clipboard; false when there is none or it cannot be opened.
RUVELO_EXPORT bool pasteTextFromClipboard(void* windowHandle, string* text);
