#include "vuz/view/view_label.h"

#include <windows.h>

#include "vuz/gdi/icon.h"

namespace {

class ViewLabel : public Label, public LabelStateCore {
public:
    explicit ViewLabel(string const& text) : Label(text, true) { recolour(LabelStateCore::colour()); }
    void* cast(unsigned id) override
    {
        if (id == CAST_VIEW_208)
            return static_cast<ILabelState*>(this);
        return Label::cast(id);
    }

    // The colour the label state last painted.
    Color getForeground() override { return shown; }

protected:
    void recolour(LabelColour c) override
    {
        shown = labelStateColor(c);
        Label::setForeground(shown);
    }

private:
    Color shown;
};

// The label state of a label that is not a view label: it colours the label through
// IStatic and passes every other cast on to it.
class StaticLabelState : public LabelStateCore {
public:
    StaticLabelState(IWindow* window, IStatic* label) : window(window), label(label) {}
    void* cast(unsigned id) override
    {
        if (id == CAST_VIEW_208)
            return static_cast<ILabelState*>(this);
        return window->cast(id);
    }

protected:
    void recolour(LabelColour c) override { label->setForeground(labelStateColor(c)); }

private:
    Reference<IWindow> window;
    IStatic* label;  // a part of window
};

}  // namespace

Color labelStateColor(LabelColour colour)
{
    switch (colour) {
    case LABEL_COLOUR_GREY:
        return SysColor(COLOR_GRAYTEXT);
    case LABEL_COLOUR_RED:
        return Color(255, 0, 0);
    case LABEL_COLOUR_BLUE:
        return Color(0, 0, 255);
    default:
        return SysColor(COLOR_WINDOWTEXT);
    }
}

IIcon* loadViewIcon(int id)
{
    // Programs without the view images (tests, tools) get none rather than a stop.
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!FindResourceA(instance, MAKEINTRESOURCEA(id), (LPCSTR)RT_BITMAP))
        return nullptr;
    IIcon* icon = loadIconFromBitmap(instance, id, 0);
    if (icon)
        icon->retain();
    return icon;
}

IWindow* createViewLabel(string const& name)
{
    string text(name);
    text += ":";
    return new ViewLabel(text);
}

ILabelState* findLabelState(IWindow* label)
{
    if (!label)
        return nullptr;
    if (ILabelState* s = castTo<ILabelState>(label, CAST_VIEW_208))
        return s;
    if (IStatic* s = castTo<IStatic>(label, CAST_STATIC))
        return new StaticLabelState(label, s);
    return nullptr;
}
