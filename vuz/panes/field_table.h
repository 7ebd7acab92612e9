#pragma once
// IFieldTable: how panes line up the label columns of field panes that lie in
// different parts of one window. A window part reached through cast(CAST_FIELD_TABLE).
#include "foundation/base.h"
#include "foundation/export.h"

class RUVELO_EXPORT IFieldTable : public virtual IBase {
public:
    // The label-column width this part needs, margins included.
    virtual int minimumColumnWidth() = 0;
    // Imposes a label-column width.
    virtual void setColumnWidth(int width) = 0;
};
