#pragma once
// Display views: a value the user cannot edit, formatted into a static text box or a
// read-only multi-line edit (or a bar-history indicator). They never write back, never
// report a change or an error, and tell their listeners whenever they show a new value.
#include <stdint.h>

#include "foundation/export.h"
#include "foundation/geometry.h"
#include "foundation/vector.h"
#include "vuz/convertor/convertor.h"
#include "vuz/view/view.h"
#include "vuz/widget/widget.h"
#include "vuz/window/window.h"
#include "vuz/view/view_factories.h"

class RUVELO_EXPORT DisplayView : public IView, public IHintSource {
public:
    DisplayView(string const& name, void* value, IConvertor* convertor, uint32_t width, uint32_t lines,
                bool flag);
    ~DisplayView() override;
    void* cast(unsigned id) override;

    void* value() override { return valuePointer; }
    void addListener(EventListener* l) override { listeners.add(l); }
    void removeListener(EventListener* l) override { listeners.remove(l); }
    IWindow* createLabel() override;
    IWindow* createWidget(IWindow* label) override;
    void load() override;
    void commit() override {}
    bool isModified() override { return false; }
    void enable() override {}
    void disable() override {}
    bool isEnabled() override { return true; }
    void show() override;
    void hide() override;
    bool isVisible() override;
    bool isValid() override { return true; }
    void errorText(string&, string&) override {}
    virtual void hint(string& out);
    string hint() override;

protected:
    // The text load shows; kinds change it.
    virtual string displayText();
    void showText(string const& text);
    // Texts that change without the value (names looked up elsewhere) show again.
    void onConvertorChange(IEvent* event);

    string name;
    void* valuePointer;
    Reference<IConvertor> convertor;
    uint32_t width;
    uint32_t lines;
    bool flag;
    bool made;
    Reference<IWindow> label;
    Reference<IWindow> widget;
    ViewListeners listeners;
    int32_t shows;
    Reference<IEventSource> convertorSource;
    Reference<EventListener> convertorListener;
};

// Every line feed not already preceded by a carriage return gets one.
RUVELO_EXPORT string toCrLf(string const& text);

