#pragma once
// IViewHost: how a form is filled. Whoever knows an object's fields (the descriptor
// engine, or a hand-written window) places their views through these operations, in
// the order the fields come: rows, sections or tabs, grid cells, conditional and
// variant parts, collapsible groups. The object pane implements them; the object and
// action windows forward them to their pane.
#include <stdint.h>

#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/geometry.h"
#include "foundation/listener.h"
#include "foundation/member.h"
#include "foundation/string.h"

class CollapsibleGroup;
class IObject;
class IPersistent;
class IView;
class IWindow;
class ObjectGrid;
class VariantPane;
class ViewCondition;

class RUVELO_EXPORT IViewHost : public virtual IBase {
public:
    ~IViewHost() override;
    virtual void setMargins(const Insets& margins) = 0;
    virtual void addView(const string& name, IView* view, const string& text) = 0;
    virtual void addConditionalView(IView* view, ViewCondition* condition, const string& text) = 0;
    virtual void registerView(const string& name, IView* view) = 0;
    virtual void addWindow(IWindow* window) = 0;
    virtual void addPersistentChild(IPersistent* child) = 0;
    virtual void setToolbar(IWindow* toolbar) = 0;
    // The first view of that name, in the groups of the given object only (any object
    // when null).
    virtual IView* findView(IObject* object, const string& name) = 0;
    virtual ViewCondition* createCondition(bool hide) = 0;
    // Makes the object current (its views go to its own group); the previous one.
    virtual IObject* setObject(IObject* object) = 0;
    // A sub-object fetched from the router at the path; the previous current object.
    virtual IObject* attachHolder(IObject* object, const uint32_t* path, uint32_t command) = 0;
    virtual bool isEdited() = 0;
    virtual void loadAll() = 0;
    virtual void updateAll() = 0;
    virtual bool validateAndCommit(bool showErrors) = 0;
    virtual bool setPendingListener(EventListener* listener) = 0;
    virtual void resetAll() = 0;
    virtual void addTab(const string& name, IWindow* window) = 0;
    virtual void addSection(const string& title, unsigned tabFlags) = 0;
    virtual void continueSection(const string& name) = 0;
    virtual void selectTab(int index) = 0;
    virtual void nextGridCell() = 0;
    virtual VariantPane* addVariant(IView* selector) = 0;
    virtual VariantPane* addMemberVariant(IObject* object, const member& field) = 0;
    virtual VariantPane* addVariantTab(const string& name, IView* selector) = 0;
    virtual VariantPane* addMemberVariantTab(const string& name, IObject* object, const member& field) = 0;
    virtual ObjectGrid* addObjectGrid(const string& name, unsigned columns) = 0;
    // The group writes its open state back into the flag on commit.
    virtual CollapsibleGroup* addCollapsibleGroup(const string& title, bool* expanded) = 0;
    virtual void setDelegate(IViewHost* delegate) = 0;
};
