#pragma once
// IFormHost: how the descriptor engine fills a form, one slot at a time, and how a
// window checks, commits and refreshes it. The windows here hold a FormPane and
// forward these operations to it (the setup window to its last page). This is the
// part of the object form these windows need; conditions, holders, variants, object
// grids and collapsible groups are not here.
#include <stdint.h>

#include "api/object/object.h"
#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/geometry.h"
#include "foundation/listener.h"
#include "foundation/string.h"

class IView;
class IWindow;
class IPersistent;

class RUVELO_EXPORT IFormHost : public virtual IBase {
public:
    ~IFormHost() override;
    virtual void setMargins(const Insets& margins) = 0;
    // Registers the view under the name and places its row (label, widget and, for a
    // non-empty text, a label after the widget).
    virtual void addView(const string& name, IView* view, const string& text) = 0;
    // Registers the view only: it gets no row.
    virtual void registerView(const string& name, IView* view) = 0;
    virtual void addWindow(IWindow* window) = 0;
    virtual void addPersistentChild(IPersistent* child) = 0;
    virtual void setToolbar(IWindow* toolbar) = 0;
    virtual IView* findView(IObject* object, const string& name) = 0;
    // Makes the object current (its own view group); returns the previous one.
    virtual IObject* setObject(IObject* object) = 0;
    virtual bool isEdited() = 0;
    virtual void loadAll() = 0;
    virtual void updateAll() = 0;
    // Every group checked; the first error shown when showErrors; all committed only
    // when all pass.
    virtual bool validateAndCommit(bool showErrors) = 0;
    // True when a group waits for a host-name look-up: the listener then runs once
    // when it ends.
    virtual bool setPendingListener(EventListener* listener) = 0;
    virtual void resetAll() = 0;
    virtual void addTab(const string& name, IWindow* window) = 0;
    virtual void addSection(const string& title, unsigned tabFlags) = 0;
    virtual void continueSection(const string& name) = 0;
    virtual void selectTab(int index) = 0;
    virtual void nextGridCell() = 0;
    virtual void setDelegate(IFormHost* delegate) = 0;
};

// Where a form's validation error goes: the application shell puts its error box
// here; the default writes the caption and text to the log.
typedef void (*FormErrorShower)(const string& caption, const string& text);
RUVELO_EXPORT void setFormErrorShower(FormErrorShower shower);
RUVELO_EXPORT void showFormError(const string& caption, const string& text);
