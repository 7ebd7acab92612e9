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
};

// Every line feed not already preceded by a carriage return gets one.
RUVELO_EXPORT string toCrLf(string const& text);

RUVELO_EXPORT IView* widgetView(string const& name, void* value, IConvertor* convertor, unsigned int width,
                                unsigned int lines, bool flag);
// Shows an empty text while the convertor says the value is unset.
RUVELO_EXPORT IView* unsetDisplayView(string const& name, void* value, IConvertor* convertor,
                                      unsigned int width);
// Status 0 shows nothing; 1 shows the value in black, any other status greyed.
RUVELO_EXPORT IView* statusDisplayView(string const& name, unsigned char* status, void* value,
                                       IConvertor* convertor);
// The value as text over a bar-history indicator that takes one sample per load.
RUVELO_EXPORT IView* historyDisplayView(string const& name, uint32_t* value, IConvertor* convertor,
                                        bool unsetFlag, int widthChars, int bias, int fullScale,
                                        vector<int> const& thresholds, vector<string> const& names,
                                        vector<Color> const& colours);
