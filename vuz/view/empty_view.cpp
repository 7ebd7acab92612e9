/*
 * Stands in a form for a value that has no window: it hands out the pointer it was given, keeps a
 * list of listeners and reports itself as never visible.
 */
#include "vuz/view/view.h"
#include "vuz/view/view_factories.h"
#include "vuz/view/widgetless_view.h"

namespace {

class EmptyView : public WidgetlessView {
public:
    explicit EmptyView(void* value) : valuePointer(value) {}
    void* value() override { return valuePointer; }
    void addListener(EventListener* l) override { listeners.add(l); }
    void removeListener(EventListener* l) override { listeners.remove(l); }
    bool isVisible() override { return false; }

private:
    void* valuePointer;
    ViewListeners listeners;
};

}  // namespace

IView* emptyView(void* value)
{
    return new EmptyView(value);
}
