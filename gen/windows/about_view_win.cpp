// The notes of an "about" value as status lines under the window's form: one line per
// non-empty note, its text in red, made and destroyed as the number of notes changes.
#include <vector>

#include "api/objwin/object_window.h"
#include "gen/slots/string_kinds.h"
#include "gen/windows/map_windows.h"
#include "vuz/statusbar/status_bar.h"
#include "vuz/view/view.h"

namespace {

class AboutView : public IView {
public:
    AboutView(PaneWindow* window, vector<string>* notes) : window(window), notes(notes), shows(1) {}

    void* value() override { return notes; }
    void addListener(EventListener* l) override { listeners.add(l); }
    void removeListener(EventListener* l) override { listeners.remove(l); }
    IWindow* createLabel() override { return nullptr; }
    IWindow* createWidget(IWindow*) override { return nullptr; }
    void load() override
    {
        std::vector<string> texts;
        for (uint32_t i = 0; i < notes->size(); ++i)
            if ((*notes)[i].length())
                texts.push_back((*notes)[i]);
        bool changed = false;
        while (bars.size() < texts.size()) {
            Reference<IStatusBar> bar(createStatusBar());
            bar->addField(0);
            bar->setTextColor(0, Color(255, 0, 0));
            if (shows <= 0)
                bar->setVisible(false);
            window->addBottomWindow(bar.get());
            bars.push_back(bar);
            changed = true;
        }
        for (size_t i = 0; i < texts.size(); ++i)
            bars[i]->setText(0, texts[i]);
        IWindow* parent = bars.empty() ? nullptr : bars[0]->getParent();
        while (bars.size() > texts.size()) {
            bars.back()->destroy();
            bars.pop_back();
            changed = true;
        }
        if (changed && parent)
            parent->relayout();
        listeners.notify();
    }
    void commit() override {}
    bool isModified() override { return false; }
    void enable() override {}
    void disable() override {}
    bool isEnabled() override { return true; }
    void show() override
    {
        if (++shows == 1)
            setVisible(true);
    }
    void hide() override
    {
        if (--shows == 0)
            setVisible(false);
    }
    bool isVisible() override { return shows > 0; }
    bool isValid() override { return true; }
    void errorText(string&, string&) override {}

private:
    void setVisible(bool on)
    {
        for (Reference<IStatusBar>& bar : bars)
            bar->setVisible(on);
        if (!bars.empty() && bars[0]->getParent())
            bars[0]->getParent()->relayout();
    }

    PaneWindow* window;  // not held: the window holds the form that holds this view
    vector<string>* notes;
    // The lines are the window's (added to it); they go when it goes.
    std::vector<Reference<IStatusBar>> bars;
    ViewListeners listeners;
    int32_t shows;
};

IView* makeAboutView(PaneWindow* window, vector<string>* notes)
{
    return window && notes ? new AboutView(window, notes) : nullptr;
}

}  // namespace

void installAboutViews()
{
    setAboutViewMaker(makeAboutView);
}
