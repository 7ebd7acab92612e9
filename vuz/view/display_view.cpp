/*
 * Formats a value through its convertor and puts the text into a read-only widget. createWidget
 * builds the widget once and subscribes to the convertor's change source. Both load and
 * onConvertorChange go through displayText, which the subclasses override, and then showText; only
 * load notifies the listeners. Text set while there is no widget is dropped, so load has to come
 * after the widget for anything to appear. The value is read through its pointer at each refresh
 * and must outlive the view.
 */
#include "vuz/view/display_view.h"

#include <windows.h>

#include "vuz/msgbox/line_feeds.h"
#include "vuz/widget/label.h"
#include "vuz/widget/scroll_bar.h"
#include "vuz/widget/static_box.h"
#include "vuz/widget/text_edit.h"

string toCrLf(string const& text)
{
    return convertLineFeeds(text);
}

DisplayView::DisplayView(string const& name, void* value, IConvertor* convertor, uint32_t width,
                         uint32_t lines, bool flag)
    : name(name), valuePointer(value), convertor(convertor), width(width), lines(lines), flag(flag),
      made(false), shows(1)
{}

// The widget is reference counted and may outlive the view, so its hint source, which points back
// here, is cleared. The convertor's source must likewise stop calling a view that is gone.
DisplayView::~DisplayView()
{
    if (convertorSource && convertorListener)
        convertorSource->removeListener(convertorListener);
    if (IStaticBox* box = dynamic_cast<IStaticBox*>(widget.get()))
        box->setHintSource(nullptr);
    if (ITextEdit* edit = castTo<ITextEdit>(widget.get(), CAST_TEXT_EDIT))
        edit->setHintSource(nullptr);
}

void* DisplayView::cast(unsigned id)
{
    if (id == CAST_TEXT_EDIT)
        return castTo<ITextEdit>(widget.get(), CAST_TEXT_EDIT);
    if (id == CAST_WINDOW)
        return widget.get();
    return nullptr;
}

// With an empty name the widget takes the label's place. That call sets made, so a later
// createWidget returns null and the widget is not placed twice.
IWindow* DisplayView::createLabel()
{
    if (name.size() == 0)
        return createWidget(nullptr);
    string text(name);
    text += ":";
    label = ::createLabel(text, true);
    return label;
}

IWindow* DisplayView::createWidget(IWindow*)
{
    if (made)
        return nullptr;
    made = true;
    // HistoryDisplayView has already made its bar history in the constructor and keeps it.
    if (!widget) {
        if (lines < 2) {
            IWindow* w = createStaticBox(string(), width);
            if (IStaticBox* box = dynamic_cast<IStaticBox*>(w))
                box->setHintSource(this);
            widget = w;
        } else {
            ITextEdit* e = castTo<ITextEdit>(createTextEdit(true, false, flag), CAST_TEXT_EDIT);
            e->setEditable(false);
            e->setHintSource(this);
            if (width)
                e->setWidthChars(static_cast<int>(width));
            if (lines)
                e->setHeightLines(static_cast<int>(lines));
            widget = e;
        }
    }
    // hide may have been called before there was a widget, so the count is applied now.
    if (shows <= 0)
        widget->setVisible(false);
    // Followed while the widget shows; some convertors keep their texts only then.
    if (!convertorListener && convertor) {
        convertorSource = convertor->changeSource();
        if (convertorSource) {
            convertorListener = createListener(this, &DisplayView::onConvertorChange);
            convertorSource->addListener(convertorListener);
        }
    }
    return widget;
}

void DisplayView::onConvertorChange(IEvent*)
{
    // Keeps the view alive until the text is set, even if the update drops the last other
    // reference.
    Reference<DisplayView> self(this);
    if (widget)
        showText(displayText());
}

string DisplayView::displayText()
{
    return convertor->format(valuePointer);
}

void DisplayView::showText(string const& text)
{
    if (widget)
        widget->setText(toCrLf(text));
}

void DisplayView::load()
{
    showText(displayText());
    listeners.notify();
}

void DisplayView::show()
{
    // The windows change only on the step from 0 to 1. After two hides the count is -1, so the
    // first show gives 0 and leaves them hidden; the second brings them back.
    if (shows++ == 0) {
        if (label)
            label->setVisible(true);
        if (widget)
            widget->setVisible(true);
    }
}

void DisplayView::hide()
{
    if (--shows == 0) {
        if (label)
            label->setVisible(false);
        if (widget)
            widget->setVisible(false);
    }
}

bool DisplayView::isVisible()
{
    return widget && widget->isVisible();
}

// The hint is derived from the text in the widget, not from the value, so it matches what the user
// sees even if the value has changed since the last load.
void DisplayView::hint(string& out)
{
    out = widget ? convertor->hint(widget->getText()) : string();
}

string DisplayView::hint()
{
    string out;
    hint(out);
    return out;
}

IView* widgetView(string const& name, void* value, IConvertor* convertor, unsigned int width,
                  unsigned int lines, bool flag)
{
    return new DisplayView(name, value, convertor, width, lines, flag);
}

namespace {

class UnsetDisplayView : public DisplayView {
public:
    UnsetDisplayView(string const& name, void* value, IConvertor* convertor, uint32_t width)
        : DisplayView(name, value, convertor, width, 0, false)
    {}

protected:
    string displayText() override
    {
        if (!convertor->isSet(valuePointer))
            return string();
        return DisplayView::displayText();
    }
};

// Status 0 gives an empty text, 1 shows the value in black, other numbers show it in the button
// shadow colour. The colour is set inside displayText, so it is in place before showText writes
// the text.
class StatusDisplayView : public DisplayView {
public:
    StatusDisplayView(string const& name, unsigned char* status, void* value, IConvertor* convertor)
        : DisplayView(name, value, convertor, 0, 0, false), status(status)
    {}

protected:
    string displayText() override
    {
        if (*status == 0)
            return string();
        if (widget)
            widget->setForeground(*status == 1 ? Color(0, 0, 0) : SysColor(COLOR_BTNSHADOW));
        return DisplayView::displayText();
    }

private:
    unsigned char* status;
};

class HistoryDisplayView : public DisplayView {
public:
    HistoryDisplayView(string const& name, uint32_t* value, IConvertor* convertor, bool unsetFlag,
                       int widthChars, int bias, int fullScale, vector<int> const& thresholds,
                       vector<string> const& names, vector<Color> const& colours)
        : DisplayView(name, value, convertor, static_cast<uint32_t>(widthChars), 0, false),
          unsetFlag(unsetFlag)
    {
        widget = createBarHistory(string(), widthChars, bias, fullScale, thresholds, names, colours);
    }
    // Each load adds one sample, so the calls to load set the pace of the history; a convertor
    // change refreshes the text alone. With unsetFlag an unset value is recorded as -1, without it
    // as its raw number.
    void load() override
    {
        DisplayView::load();
        if (IBarHistory* h = history())
            h->addValue(unsetFlag && !convertor->isSet(valuePointer)
                            ? -1
                            : static_cast<int>(*static_cast<uint32_t*>(valuePointer)));
    }
    IBarHistory* history() { return dynamic_cast<IBarHistory*>(widget.get()); }

private:
    bool unsetFlag;
};

}  // namespace

IView* unsetDisplayView(string const& name, void* value, IConvertor* convertor, unsigned int width)
{
    return new UnsetDisplayView(name, value, convertor, width);
}

IView* statusDisplayView(string const& name, unsigned char* status, void* value, IConvertor* convertor)
{
    return new StatusDisplayView(name, status, value, convertor);
}

IView* historyDisplayView(string const& name, uint32_t* value, IConvertor* convertor, bool unsetFlag,
                          int widthChars, int bias, int fullScale, vector<int> const& thresholds,
                          vector<string> const& names, vector<Color> const& colours)
{
    return new HistoryDisplayView(name, value, convertor, unsetFlag, widthChars, bias, fullScale, thresholds,
                                  names, colours);
}
