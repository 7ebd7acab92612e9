/*
 * Formats a raw value through a convertor into a status text; update does the same work as load.
 */
#include "api/objwin/status_field_view.h"

StatusFieldView::StatusFieldView(IStatusText* target, void* value, IConvertor* convertor, bool hideWhenUnset)
    : target(target), valuePointer(value), convertor(convertor), hideWhenUnset(hideWhenUnset)
{}

StatusFieldView::~StatusFieldView()
{}

void StatusFieldView::load()
{
    // With any of these missing, the text already shown stays.
    if (!target || !convertor || !valuePointer)
        return;
    if (hideWhenUnset && !convertor->isSet(valuePointer))
        target->setText(string());
    else
        target->setText(convertor->format(valuePointer));
}

bool StatusFieldView::update()
{
    load();
    return false;
}
