#pragma once
// IWindowHost: what the window manager needs of the main window. The main window offers
// it when it starts the window manager; the manager places windows into its pane, within
// its work area, and tells it when a restore of saved windows begins and ends.
#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/geometry.h"

class IWindow;

class RUVELO_EXPORT IWindowHost : public virtual IBase {
public:
    // The rectangle in which windows are placed (the main window's client area).
    virtual Rect getWorkArea() = 0;
    // The pane whose children are the managed windows.
    virtual IWindow* getWindowPane() = 0;
    // Brings the window to the front of the pane.
    virtual void activateWindow(IWindow* window) = 0;
    // Just before the saved windows are opened again (the main window takes the focus
    // and sends its start-up requests).
    virtual void beginRestore() = 0;
    // Just after they were opened.
    virtual void endRestore() = 0;
    ~IWindowHost() override;
};
