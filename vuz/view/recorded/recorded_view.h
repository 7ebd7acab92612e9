#pragma once
// The host build's stand-ins for the form views: each factory of view_factories.h makes
// a RecordedView that remembers which factory was asked, with what. Tests of code that
// chooses views (the descriptor engine) read these back instead of looking at widgets.
#include <stdint.h>

#include "foundation/base.h"
#include "foundation/string.h"
#include "foundation/vector.h"
#include "vuz/view/view.h"

class IConvertor;
class IEnum;

class RecordedView : public IView {
public:
    RecordedView(const char* factory, const string& name, void* value);
    ~RecordedView() override;

    void* value() override { return valuePointer; }
    void addListener(EventListener* l) override { listeners.add(l); }
    void removeListener(EventListener* l) override { listeners.remove(l); }
    IWindow* createLabel() override { return nullptr; }
    IWindow* createWidget(IWindow*) override { return nullptr; }
    void load() override { ++loads; }
    void commit() override { ++commits; }
    bool isModified() override { return false; }
    void enable() override { enabled = true; }
    void disable() override { enabled = false; }
    bool isEnabled() override { return enabled; }
    bool isVisible() override { return true; }
    bool isValid() override { return true; }
    void errorText(string&, string&) override {}

    // Appends " key=value" to the description of the call.
    void arg(const char* key, int64_t value);
    void arg(const char* key, const string& value);
    void setConvertor(IConvertor* c);
    void setEnum(IEnum* e);
    void addInner(IView* v);

    const char* factory;
    string name;
    void* valuePointer;
    // The scalar arguments, in call order, as " key=value" pairs.
    string args;
    Reference<IConvertor> convertor;
    Reference<IEnum> enumeration;
    vector<IView*> inner;  // one reference each
    ViewListeners listeners;
    uint32_t loads = 0;
    uint32_t commits = 0;
    bool enabled = true;
};

// The stand-in behind a view, or null for any other view.
RecordedView* recordedView(IView* view);
// "factory(name) args" with the inner views in brackets: one line a test compares.
string describeView(IView* view);
