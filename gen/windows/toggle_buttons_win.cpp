// The toggle kind's buttons in the toolbar of the window behind a form (its button bar,
// which object and action windows answer as interface 3).
#include "api/objwin/view_host.h"
#include "gen/slots/graph_views.h"
#include "gen/windows/map_windows.h"
#include "vuz/toolbar/toolbar.h"

namespace {

class ToolbarModeButtons : public IModeButtons {
public:
    explicit ToolbarModeButtons(IToolbar* toolbar) : toolbar(toolbar) {}
    int addButton(int id, const string& text, EventListener* click) override
    {
        return toolbar->addButton(id, text, click);
    }
    void setButtonVisible(int id, bool visible) override { toolbar->setButtonVisible(id, visible); }

private:
    Reference<IToolbar> toolbar;
};

IModeButtons* makeModeButtons(IViewHost* form)
{
    IToolbar* toolbar = castTo<IToolbar>(form, CAST_TOOLBAR);
    return toolbar ? new ToolbarModeButtons(toolbar) : nullptr;
}

}  // namespace

void installToggleButtons()
{
    setModeButtonsMaker(makeModeButtons);
}
