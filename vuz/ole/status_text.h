#pragma once
// A text sink for one field of a status bar. The status bar widget implements it; the
// ActiveX host passes a control's status texts to one.
#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/string.h"

class RUVELO_EXPORT IStatusText : public virtual IBase {
public:
    virtual void setText(string const& text) = 0;
    ~IStatusText() override;
};
