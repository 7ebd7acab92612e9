#pragma once
// FormRedirect: the form as the sub-slots of a group, deck or grid see it. Their rows
// go into the part that holds them (a collapsible group, a deck's current pane, the
// next cell of a grid); everything else a sub-slot asks of the form goes to the form
// itself, so each sub-slot places its rows as it would at the top of the form.
#include "api/objwin/view_host.h"
#include "foundation/export.h"

class CollapsibleGroup;
class ObjectGrid;
class VariantPane;

class RUVELO_EXPORT FormRedirect : public IViewHost {
public:
    // Made by the placing slot for one placement; the form outlives it (not held).
    explicit FormRedirect(IViewHost* form);
    ~FormRedirect() override;

    void toGroup(CollapsibleGroup* group);
    void toVariant(VariantPane* variant);
    void toGrid(ObjectGrid* grid);

    void setMargins(const Insets& margins) override;
    void addView(const string& name, IView* view, const string& text) override;
    void addConditionalView(IView* view, ViewCondition* condition, const string& text) override;
    void registerView(const string& name, IView* view) override;
    void addWindow(IWindow* window) override;
    void addPersistentChild(IPersistent* child) override;
    void setToolbar(IWindow* toolbar) override;
    IView* findView(IObject* object, const string& name) override;
    ViewCondition* createCondition(bool hide) override;
    IObject* setObject(IObject* object) override;
    IObject* attachHolder(IObject* object, const uint32_t* path, uint32_t command) override;
    bool isEdited() override;
    void loadAll() override;
    void updateAll() override;
    bool validateAndCommit(bool showErrors) override;
    bool setPendingListener(EventListener* listener) override;
    void resetAll() override;
    void addTab(const string& name, IWindow* window) override;
    void addSection(const string& title, unsigned tabFlags) override;
    void continueSection(const string& name) override;
    void selectTab(int index) override;
    void nextGridCell() override;
    VariantPane* addVariant(IView* selector) override;
    VariantPane* addMemberVariant(IObject* object, const member& field) override;
    VariantPane* addVariantTab(const string& name, IView* selector) override;
    VariantPane* addMemberVariantTab(const string& name, IObject* object, const member& field) override;
    ObjectGrid* addObjectGrid(const string& name, unsigned columns) override;
    CollapsibleGroup* addCollapsibleGroup(const string& title, bool* expanded) override;
    void setDelegate(IViewHost* delegate) override;
    void* cast(unsigned id) override;

    // How many rows went into the part so far.
    unsigned placed() const { return count; }

private:
    IViewHost* form;
    CollapsibleGroup* group;
    VariantPane* variant;
    ObjectGrid* grid;
    unsigned count;
};
