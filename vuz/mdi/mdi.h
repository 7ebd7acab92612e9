#pragma once
// The MDI area and its panes: the main window shows the router's windows as movable,
// resizable, maximizable framed children of one area, drawn and handled by the
// toolkit itself rather than by the Windows MDI machinery.
//
// The area (cast 106) keeps its panes in stacking order, the front one active and
// topmost. A pane (cast 104, and 102 for its surrounded body) has a caption with a
// close and a maximize button; its content goes into the body through the surrounded
// pane operations. Restore bounds are kept in 96-DPI units so that a DPI change
// re-places the panes proportionally.
#include <windows.h>

#include "foundation/export.h"
#include "foundation/string.h"
#include "foundation/vector.h"
#include "vuz/panes/surrounded_pane.h"
#include "vuz/window/window.h"

class IIcon;

class RUVELO_EXPORT IMDIPane : public ISurroundedPane {
public:
    // Shows the window at the left end of the caption (held as a child).
    virtual void setCaptionWindow(IWindow* w) = 0;
};

class RUVELO_EXPORT MDIFrame : public IWindow {
public:
    MDIFrame();
    ~MDIFrame() override;

    // Gives the pane the focus (unless the focus is already inside it) and brings it
    // to the front.
    virtual void activate(IWindow* pane);

    void realize(IWindow* parent) override;
    void* cast(unsigned id) override;
    Point computeSize(int w, int h) override;
    void layout() override;
    void paint(IDC* dc) override;
    void add(IWindow* child) override;
    void onFocus() override;
    void doDpiChange() override;
    void destroyed() override;

    void bringToFront(IWindow* pane);
    void removePane(IWindow* pane);
    void cycle(bool forward);
    void closeActive();

    IWindow* getActivePane() { return active; }
    // The panes, front first.
    unsigned getPaneCount() { return panes.size(); }
    IWindow* getPane(unsigned i) { return i < panes.size() ? panes[i] : nullptr; }

private:
    vector<IWindow*> panes;     // each held
    IWindow* active = nullptr;  // not held
};

RUVELO_EXPORT MDIFrame* createMDIFrame();
// The area of the process (the one last constructed and not yet destroyed), or null.
RUVELO_EXPORT MDIFrame* getMDIFrame();
// A hidden pane titled `title` around a new surrounded pane with the gaps; the icon is
// not used. Add it to the area directly.
RUVELO_EXPORT IMDIPane* createMDIPane(string const& title, IIcon* icon, int hgap, int vgap);
// Run by the message loop after keyboard navigation: edge hover of a pane, F4, F6 and
// Ctrl+Tab. True when the message was consumed.
RUVELO_EXPORT bool processMdiKeys(MSG* msg, bool focusClaimsKeys);
