#include "vuz/view/view.h"
#include "vuz/view/view_factories.h"

namespace {

class EmptyView : public IView {
public:
    explicit EmptyView(void* value) : valuePointer(value) {}
    void* value() override { return valuePointer; }
    void addListener(EventListener* l) override { listeners.add(l); }
    void removeListener(EventListener* l) override { listeners.remove(l); }
    IWindow* createLabel() override { return nullptr; }
    IWindow* createWidget(IWindow*) override { return nullptr; }
    void load() override {}
    void commit() override {}
    bool isModified() override { return false; }
    void enable() override {}
    void disable() override {}
    bool isEnabled() override { return true; }
    bool isVisible() override { return false; }
    bool isValid() override { return true; }
    void errorText(string&, string&) override {}

private:
    void* valuePointer;
    ViewListeners listeners;
};

}  // namespace

IView* emptyView(void* value)
{
    return new EmptyView(value);
}
