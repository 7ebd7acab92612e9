#pragma once
// IFormRows: where the parts of a form that manage views of their own (variant panes,
// collapsible groups) put those views' rows. The object pane gives each part the field
// pane it was placed on; the parts themselves need no window code.
#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/string.h"

class IView;

class RUVELO_EXPORT IFormRows : public virtual IBase {
public:
    ~IFormRows() override;
    // The view's label and widget as one row, as the object pane places rows.
    virtual void placeRows(IView* view, const string& text) = 0;
    // Lays the form out again after rows were shown or hidden.
    virtual void relayout() = 0;
    // For rows that fill a tab of their own: shows or hides that tab (else nothing).
    virtual void showTab(bool shown) = 0;
};

// The header of a collapsible group: its open or closed look, whether it takes clicks,
// and moving the focus on past it after a click.
class RUVELO_EXPORT IGroupHeader : public virtual IBase {
public:
    ~IGroupHeader() override;
    virtual void setOpen(bool open) = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual void focusNext() = 0;
};
