#pragma once
// IPersistent: what a window with state to keep implements. The code that saves
// and restores windows finds it through the registry and hands it the window's
// settings record. Platform-free: windows are known here only by identity.
#include "foundation/base.h"
#include "foundation/export.h"

class IMessage;
class IWindow;

class RUVELO_EXPORT IPersistent : public virtual IBase {
public:
    ~IPersistent() override;
    virtual void load(IMessage* record) = 0;
    virtual void save(IMessage* record, unsigned flags) = 0;
};

// The window is found with cast(CAST_WINDOW); an object that is no window, or a
// window registered twice, is a programming error. Neither side is held.
RUVELO_EXPORT void registerPersistent(IBase* window, IPersistent* p);
// Logs a warning and changes nothing when the window is not registered with p.
RUVELO_EXPORT void unregisterPersistent(IBase* window, IPersistent* p);
RUVELO_EXPORT IPersistent* getPersistent(IWindow* window);
