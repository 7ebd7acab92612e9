#pragma once
// NumberTableView: the view of a "numbertable" slot. The object's list of numbers is
// cut into records of the row type, one row object each, and shown as a read-only
// table in a framed pane. The rows live in a container of their own that is never
// activated, so nothing about them goes to the router. The frame and the table are
// made by the windows the program installs (setNumberTableLabelMaker); without them
// the view has no window but still keeps its rows.
#include "api/container/object_map.h"
#include "foundation/export.h"
#include "foundation/string.h"
#include "vuz/view/view.h"

class ITablePane;
class SNumberTable;

class RUVELO_EXPORT NumberTableView : public IView {
public:
    NumberTableView(const string& caption, SNumberTable* slot, void* list);
    ~NumberTableView() override;

    // The table pane, once made (CAST_TABLE_PANE).
    void* cast(unsigned id) override;
    void* value() override { return list; }
    IWindow* createLabel() override;
    // The framed table is one whole row of the form.
    IWindow* createWidget(IWindow* label) override;
    // The rows again from the list: one reread of the table.
    void load() override;
    void commit() override {}
    bool isModified() override { return false; }
    void enable() override {}
    void disable() override {}
    // Not enabled, so that form validation passes it by.
    bool isEnabled() override { return false; }
    bool isVisible() override { return true; }
    bool isValid() override { return true; }
    void errorText(string&, string&) override {}

    const string& caption() const { return title; }
    SNumberTable* numberTable() { return slot; }
    // The label's frame (as its base: the engine sees no window classes) and the table
    // pane in it, held as long as the view.
    void keep(IBase* frame, ITablePane* table);
    // The rows shown, each with the end offset of its bytes in the list as id.
    ObjectMap* rows() { return container.get(); }

private:
    string title;
    SNumberTable* slot;
    void* list;  // the vector of u32 in the object's record
    Reference<ObjectMap> container;
    IWindow* frame = nullptr;  // held through frameHeld
    Reference<IBase> frameHeld;
    Reference<ITablePane> pane;
};
