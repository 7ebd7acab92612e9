#pragma once
// The button Enter presses in a top window (answered for cast id 202).
#include "foundation/base.h"
#include "foundation/export.h"

class RUVELO_EXPORT IDefaultButton : public virtual IBase {
public:
    virtual bool isDefault() = 0;
    virtual void press() = 0;
};
