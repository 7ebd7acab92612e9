#pragma once
// What a view with nothing of its own on the screen (no label, no widget) answers a
// form that still asks it everything: it loads and commits nothing, is never edited,
// always enabled, visible and valid. Such views override only what they answer
// otherwise.
#include "vuz/view/view.h"

class WidgetlessView : public IView {
public:
    IWindow* createLabel() override { return nullptr; }
    IWindow* createWidget(IWindow*) override { return nullptr; }
    void load() override {}
    void commit() override {}
    bool isModified() override { return false; }
    void enable() override {}
    void disable() override {}
    bool isEnabled() override { return true; }
    bool isVisible() override { return true; }
    bool isValid() override { return true; }
    void errorText(string&, string&) override {}
};
