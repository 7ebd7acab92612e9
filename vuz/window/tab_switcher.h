#pragma once
// Answered for cast id 203 by tabbed panes: Ctrl+Tab and Ctrl+Shift+Tab switch
// to the next or previous visible tab, wrapping round the ends.
#include "foundation/base.h"
#include "foundation/export.h"

class RUVELO_EXPORT ITabSwitcher : public virtual IBase {
public:
    virtual void switchTab(bool forward) = 0;
};
