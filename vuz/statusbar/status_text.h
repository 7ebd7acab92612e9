#pragma once
// IStatusText: a sink bound to one field of a status bar, for components that only write
// their text there (a table's item counts, for example).
#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/string.h"

class RUVELO_EXPORT IStatusText : public virtual IBase {
public:
    ~IStatusText() override;
    virtual void setText(const string& text) = 0;
};
