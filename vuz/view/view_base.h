#pragma once
// What most widget-bound views share: the name, the label state entry, the disable and
// show counters and the widget they move.
#include <stdint.h>

#include "foundation/export.h"
#include "vuz/view/label_state.h"
#include "vuz/view/view.h"
#include "vuz/window/window.h"

class RUVELO_EXPORT ViewBase : public IView {
public:
    explicit ViewBase(string const& name);
    ~ViewBase() override;

    bool isModified() override;
    bool isValid() override;
    void enable() override;
    void disable() override;
    bool isEnabled() override;
    void show() override;
    void hide() override;
    bool isVisible() override;

    string const& getName() const { return name; }
    IWindow* getWidget() const { return widget; }

protected:
    // Registers with the label's label state (see findLabelState).
    void attachLabel(IWindow* label);
    void setEntry(uint32_t state);
    bool entryModified();
    bool entryInvalid();
    IWindow* labelWindow();

    string name;
    Reference<ILabelState> labelState;
    uint32_t index;
    int32_t disables;
    int32_t shows;
    Reference<IWindow> widget;
};
