#pragma once
// StatusFieldView: a read-only view that writes a formatted value into one field of a
// window's status bar, so the field is loaded and refreshed with the form.
#include "foundation/export.h"
#include "vuz/convertor/convertor.h"
#include "vuz/statusbar/status_text.h"
#include "vuz/view/view.h"
#include "vuz/view/widgetless_view.h"

class RUVELO_EXPORT StatusFieldView : public WidgetlessView {
public:
    StatusFieldView(IStatusText* target, void* value, IConvertor* convertor, bool hideWhenUnset);
    ~StatusFieldView() override;

    void load() override;
    bool update() override;

private:
    Reference<IStatusText> target;
    void* valuePointer;
    Reference<IConvertor> convertor;
    bool hideWhenUnset;
};
