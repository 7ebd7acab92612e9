#pragma once
// Deferred positioning of many windows at once (BeginDeferWindowPos): all
// moves collected in a context take effect together at flush or destruction.
#include <windows.h>

#include "foundation/base.h"
#include "foundation/export.h"

class RUVELO_EXPORT IBoundsContext : public virtual IBase {
public:
    IBoundsContext();
    ~IBoundsContext() override;
    virtual HDWP getHandle();
    virtual void setHandle(HDWP h);
    virtual void flush();

private:
    HDWP handle;
};

RUVELO_EXPORT IBoundsContext* createBoundsContext();
