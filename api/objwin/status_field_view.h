#pragma once
// StatusFieldView: a read-only view that writes a formatted value into one field of a
// window's status bar, so the field is loaded and refreshed with the form.
#include "foundation/export.h"
#include "vuz/convertor/convertor.h"
#include "vuz/statusbar/status_text.h"
#include "vuz/view/view.h"

class RUVELO_EXPORT StatusFieldView : public IView {
public:
    StatusFieldView(IStatusText* target, void* value, IConvertor* convertor, bool hideWhenUnset);
    ~StatusFieldView() override;

    IWindow* createLabel() override { return nullptr; }
    IWindow* createWidget(IWindow*) override { return nullptr; }
    void load() override;
    void commit() override {}
    bool update() override;
    bool isModified() override { return false; }
    void enable() override {}
    void disable() override {}
    bool isEnabled() override { return true; }
    bool isVisible() override { return true; }
    bool isValid() override { return true; }
    void errorText(string&, string&) override {}

private:
    Reference<IStatusText> target;
    void* valuePointer;
    Reference<IConvertor> convertor;
    bool hideWhenUnset;
};
