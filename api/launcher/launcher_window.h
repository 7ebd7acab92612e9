#pragma once
// The launcher window: the menu column at the left of the main window. It shows the
// process-wide root group's visible children as rows (icon, text, an arrow on groups),
// opens a group's children in a popup launcher beside its row, moves the entries that
// do not fit the column's height into "More", and runs an entry when the button is
// released over its row. The producer forms of addToLauncher live here, as they open
// windows through the window manager.
#include "api/launcher/launcher.h"
#include "api/launcher/menu_entry.h"
#include "foundation/export.h"
#include "foundation/string.h"
#include "vuz/window/window.h"

class IIcon;
class IWindowProducer;

class RUVELO_EXPORT Launcher : public IWindow {
public:
    // group: the rows' group (held); popup: a submenu over one group.
    Launcher(IMenuEntry* group, bool popup);
    ~Launcher() override;

    void realize(IWindow* parent) override;
    void destroyed() override;
    void paint(IDC* dc) override;
    bool onMsg(unsigned msg, WPARAM w, LPARAM l, LRESULT* result) override;
    void onFocusLost() override;
    bool isTopWindow() override;
    void layout() override;
    Point computeSize(int w, int h) override;
    int getDialogCode(MSG* msg) override;
    void sysColorsChanged() override;

    // ---- for the main window and for tests ----
    IMenuEntry* getGroup() { return group; }
    // The open submenu, or null.
    Launcher* getSubmenu() { return submenu; }
    int getHighlighted() { return highlighted; }
    bool isTracking() { return tracking; }
    int getRowHeight();
    // The visible row showing the entry, -1 when it shows none.
    int rowOf(IMenuEntry* entry);
    // The row's rectangle in client coordinates (empty for a row that does not show).
    Rect rowBounds(int row);
    // The entry shown on a visible row, or null.
    IMenuEntry* entryAtRow(int row);
    // Applies the root's entries after a change: relayout and repaint.
    void entriesChanged();

private:
    friend RUVELO_EXPORT Launcher* createLauncher();
    void onEntriesChanged(IEvent* event);
    void onRelayoutTimer(IEvent* event);
    void onHoverTimer(IEvent* event);
    int visibleRows();
    int rowAtPoint(Point p);
    int leftEdge();
    void setHighlight(int row);
    void openSubmenu(int row);
    void closeSubmenu();
    void endTracking();
    bool handleMove(Point screen);
    bool handleButtonDown(unsigned msg, WPARAM w, Point screen);
    void handleButtonUp(Point screen);
    bool overSubmenuRows(Point screen);
    void passClickOn(unsigned msg, WPARAM w, Point screen);

    IMenuEntry* group;  // held
    bool popup;
    int highlighted;
    Launcher* submenu;  // held while open
    int submenuRow;
    int rowHeight;
    bool tracking;
    bool rowsPainted;               // the main launcher's first painted rows were logged
    EventListener* hoverListener;   // held
    EventListener* changeListener;  // held
    // Changes are applied once the ones that came together are all in.
    EventListener* relayoutListener;  // held
};

// Makes the main launcher (once per main window) and keeps it as the process-wide
// launcher until it is destroyed.
RUVELO_EXPORT Launcher* createLauncher();
RUVELO_EXPORT Launcher* getLauncher();

// An entry (text, icon) that opens the producer's window through the window manager,
// added to the root and to "More" at the order key.
RUVELO_EXPORT void addToLauncher(IWindowProducer* producer, const string& text, IIcon* icon, unsigned order);
// An entry without icon that opens the producer's window, in the named group (found or
// made at the order key) at the same key.
RUVELO_EXPORT void addToLauncherGroup(IWindowProducer* producer, const string& group, const string& text,
                                      unsigned order);
