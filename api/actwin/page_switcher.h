#pragma once
// The page switcher: one MDI pane for a menu entry that stands for several windows,
// one per sub-item, each with its own object. A combo box in the caption lists the
// pages; the deck shows the chosen one. When the page on screen stops being active
// (its object's page field turns false) the switcher moves to the first active page,
// unless the user chose that page while it was inactive.
#include <vector>

#include "api/actwin/page_choice.h"
#include "foundation/enum.h"
#include "foundation/export.h"
#include "foundation/string.h"

class IComboBox;
class IDeckPane;
class IMDIPane;
class IWindow;

class RUVELO_EXPORT PageSwitcherWindow : public virtual IBase {
public:
    explicit PageSwitcherWindow(const string& title);
    ~PageSwitcherWindow() override;

    // Adds the page's window (interface 1) to the deck under the name and follows the
    // object (may be null: such a page is never active). A page that is no window is
    // not added.
    virtual void addPage(const string& name, IBase* page, IObject* object);
    // The selection rule: keep the shown page, or move to the first active one.
    virtual void refresh();
    // Answered by the frame; 200 the enumeration of page names the combo box lists.
    void* cast(unsigned id) override;

    // The combo box's choice (what a click in its list does).
    void choose(int index);
    int getSelected() const { return choice.getSelected(); }
    unsigned getPageCount() const { return choice.pageCount(); }
    IMDIPane* getFrame() { return frame; }
    IComboBox* getComboBox() { return combo; }
    IDeckPane* getDeck() { return deck; }

private:
    void onChange(IEvent* e);
    void onObjectChange(IEvent* e);
    void onDestroyed(IEvent* e);

    class Names;
    Reference<IMDIPane> frame;
    Reference<IDeckPane> deck;
    IComboBox* combo;  // held by the frame's caption
    Reference<Names> names;
    std::vector<string> pageNames;
    std::vector<IWindow*> pageWindows;  // held by the deck
    PageChoice choice;
    Reference<EventListener> changeListener;
    Reference<EventListener> objectListener;
    Reference<EventListener> destroyListener;
    bool closed;
};

// A new switcher with no pages, holding itself until its frame is destroyed.
RUVELO_EXPORT PageSwitcherWindow* createPageSwitcherWindow(const string& title);
