// The page switcher: a caption combo box over the page names and a deck of pages.
#include "api/actwin/page_switcher.h"

#include "vuz/mdi/mdi.h"
#include "vuz/panes/deck_pane.h"
#include "vuz/widget/combo_box.h"

// The page names as the combo box's enumeration. A separate object with a pointer
// back that the switcher cuts when it goes: the combo box holds its enumeration, and
// holding the switcher itself would keep it alive through its own frame.
class PageSwitcherWindow::Names : public IEnum {
public:
    explicit Names(std::vector<string>* names) : names(names) {}
    void values(vector<unsigned int>& out) override
    {
        if (!names)
            return;
        for (unsigned i = 0; i < names->size(); i++)
            out.push_back(i);
    }
    bool name(unsigned value, string* n) override
    {
        if (!names || value >= names->size())
            return false;
        if (n)
            *n = (*names)[value];
        return true;
    }
    void detach() { names = nullptr; }

private:
    std::vector<string>* names;
};

PageSwitcherWindow::PageSwitcherWindow(const string& title) : combo(nullptr), closed(false)
{
    retain();  // until the frame's window goes
    frame = createMDIPane(title, nullptr, 0, 0);
    deck = createDeckPane();
    frame->setCenter(deck);
    names = new Names(&pageNames);
    IWindow* c = createComboBox(names, false);
    combo = dynamic_cast<IComboBox*>(c);
    changeListener = createListener(this, &PageSwitcherWindow::onChange);
    objectListener = createListener(this, &PageSwitcherWindow::onObjectChange);
    if (combo) {
        combo->setKeepValid(false);
        combo->addChangeListener(changeListener);
    }
    frame->setCaptionWindow(c);
    destroyListener = createListener(this, &PageSwitcherWindow::onDestroyed);
    frame->addDestroyListener(destroyListener);
}

PageSwitcherWindow::~PageSwitcherWindow()
{}

void* PageSwitcherWindow::cast(unsigned id)
{
    if (id == CAST_ENUM)
        return static_cast<IEnum*>(names.get());
    return frame ? frame->cast(id) : nullptr;
}

void PageSwitcherWindow::addPage(const string& name, IBase* page, IObject* object)
{
    IWindow* w = castTo<IWindow>(page, CAST_WINDOW);
    if (!w || closed)
        return;
    deck->add(w);
    w->setVisible(false);  // the deck shows a page once it is chosen
    pageNames.push_back(name);
    pageWindows.push_back(w);
    choice.addPage(object);
    if (object && object->getOwner())
        object->getOwner()->addObjectListener(object, objectListener);
    if (combo)
        combo->refresh();
}

void PageSwitcherWindow::choose(int index)
{
    if (index < 0 || index >= static_cast<int>(pageWindows.size()))
        return;
    choice.choose(index);
    deck->select(index);
}

void PageSwitcherWindow::onChange(IEvent*)
{
    int index = -1;
    if (!closed && combo && combo->resolveValue(&index))
        choose(index);
}

void PageSwitcherWindow::refresh()
{
    if (closed)
        return;
    Reference<PageSwitcherWindow> self(this);
    int index = choice.pageToSelect();
    if (index < 0)
        return;
    if (combo)
        combo->setValue(static_cast<unsigned>(index));
    // The change listener has shown it; without a combo box the switcher does.
    if (choice.getSelected() != index)
        choose(index);
}

void PageSwitcherWindow::onObjectChange(IEvent*)
{
    refresh();
}

void PageSwitcherWindow::onDestroyed(IEvent*)
{
    if (closed)
        return;
    closed = true;
    Reference<PageSwitcherWindow> self(this);
    for (unsigned i = 0; i < choice.pageCount(); i++) {
        IObject* o = choice.objectAt(static_cast<int>(i));
        if (o && o->getOwner())
            o->getOwner()->removeObjectListener(o, objectListener);
    }
    if (combo)
        combo->removeChangeListener(changeListener);
    names->detach();
    pageWindows.clear();
    release();
}

PageSwitcherWindow* createPageSwitcherWindow(const string& title)
{
    return new PageSwitcherWindow(title);
}
