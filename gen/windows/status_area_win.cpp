// The status area of the object, action and query windows for the forms the engine
// fills: their status bar takes the fields, their bottom row the editors.
#include "api/objwin/object_window.h"
#include "api/objwin/view_host.h"
#include "gen/slots/status_area.h"
#include "gen/slots/status_more.h"
#include "gen/windows/map_windows.h"
#include "vuz/gdi/flag.h"
#include "vuz/view/view.h"

namespace {

class PaneStatusArea : public IFormStatusArea {
public:
    PaneStatusArea(IViewHost* form, PaneWindow* window) : form(form), window(window) {}

    void addField(void* value, IConvertor* convertor, bool optional, int width) override
    {
        window->addStatusField(value, convertor, optional, width);
    }
    void addView(const string& name, IView* view, const string&) override
    {
        Reference<IView> keep(view);
        if (!view)
            return;
        form->registerView(name, view);
        IWindow* widget = view->createWidget(nullptr);
        if (widget && widget != VIEW_WHOLE_ROW)
            window->addBottomWindow(widget);
    }

private:
    IViewHost* form;     // the form being filled, which outlives this
    PaneWindow* window;  // the window behind it
};

IFormStatusArea* findStatusArea(IViewHost* form)
{
    PaneWindow* w = form ? static_cast<PaneWindow*>(form->cast(CAST_ACTION_WINDOW)) : nullptr;
    return w ? new PaneStatusArea(form, w) : nullptr;
}

IFlag* makeBandFlag(char letter, const string& text, uint32_t colour, int32_t band)
{
    Color c;
    c.value = colour;
    IFlag* f = createFlag(letter, text, c, band);
    f->retain();  // kept for the run, as the status kinds' flags are
    return f;
}

}  // namespace

void installStatusAreas()
{
    setStatusAreaFinder(findStatusArea);
    setBandFlagMaker(makeBandFlag);
}
