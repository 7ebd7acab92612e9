#pragma once
// Views: the editors of one value of an object's native record. A view owns the widget
// that shows the value, fills it from the value (load), writes it back (commit), tells
// whether the user changed it and whether the content is acceptable, and gives the
// error texts shown when it is not. Forms ask each view for a label, then for the widget
// that goes beside it.
#include <stdint.h>

#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/listener.h"
#include "foundation/string.h"

class IWindow;

// An observable value: the value a view holds or edits, and its change listeners.
class RUVELO_EXPORT IValue : public virtual IBase {
public:
    ~IValue() override;
    virtual void* value();
    virtual void addListener(EventListener* listener);
    virtual void removeListener(EventListener* listener);
};

// What createWidget returns when the label it made already holds the editor: the form
// places that label as one whole row.
#define VIEW_WHOLE_ROW (reinterpret_cast<IWindow*>(static_cast<uintptr_t>(4)))

class RUVELO_EXPORT IView : public IValue {
public:
    ~IView() override;
    virtual IWindow* createLabel() = 0;
    virtual IWindow* createWidget(IWindow* label) = 0;
    virtual void load() = 0;
    virtual void commit() = 0;
    // Refreshes the view after the object changed unless the user is editing it: true
    // when it was left as typed.
    virtual bool update();
    // Takes the widget's choice into the view's own state without writing the value.
    virtual void fetch();
    virtual bool isModified() = 0;
    virtual void enable() = 0;
    virtual void disable() = 0;
    virtual bool isEnabled() = 0;
    virtual void show();
    virtual void hide();
    virtual bool isVisible() = 0;
    virtual bool isValid() = 0;
    virtual void errorText(string& caption, string& text) = 0;
    // Starts asynchronous work that may make the content acceptable; true while such
    // work runs. The listener is then called once when it ends.
    virtual bool startResolve(EventListener* done);
    // Drops that work; its listener is then never called.
    virtual void cancelResolve();
};

// The listeners of a view's value: fired in registration order, one fresh empty event
// per change.
class RUVELO_EXPORT ViewListeners {
public:
    ViewListeners();
    ~ViewListeners();
    ViewListeners(const ViewListeners&) = delete;
    ViewListeners& operator=(const ViewListeners&) = delete;
    void add(EventListener* listener);
    void remove(EventListener* listener);
    uint32_t count() const;
    EventListener* at(uint32_t i) const;
    void notify();

private:
    struct Entries;
    Entries* entries;
};

// The standard error texts of text-based views.
RUVELO_EXPORT string viewErrorCaption(const string& name);
RUVELO_EXPORT string viewErrorText(const string& name, const string& expected);
