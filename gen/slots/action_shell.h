#pragma once
// What the action kinds need of the shell: the error display that shows a failed
// command, and the router's file browser a "file" table becomes. The shell installs
// both at start; until then (the engine's own tests, the host build) errors are
// logged and a file table stays a plain table.
#include <stdint.h>

#include <vector>

#include "api/message/message.h"
#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/listener.h"
#include "foundation/string.h"

class IIcon;
class ITablePane;
class IWindow;
class IWindowProducer;

class RUVELO_EXPORT IErrorDisplay : public virtual IBase {
public:
    ~IErrorDisplay() override;
    // A failed command's reply under that title.
    virtual void showCommandError(const string& title, const nv::message& reply) = 0;
    // A plain error text (a view's own complaint) under that caption.
    virtual void showErrorText(const string& caption, const string& text) = 0;
};

class RUVELO_EXPORT IFileTable : public virtual IBase {
public:
    ~IFileTable() override;
    // The table becomes the router's file table: drags in and out, upload, download.
    virtual void attach(ITablePane* table) = 0;
};

// Each takes a reference; null uninstalls.
RUVELO_EXPORT void setErrorDisplay(IErrorDisplay* display);
// The installed display, else one that logs.
RUVELO_EXPORT IErrorDisplay* errorDisplay();
RUVELO_EXPORT void setFileTable(IFileTable* table);
// Null while none is installed.
RUVELO_EXPORT IFileTable* fileTable();

// How a link or a parameter button opens a window: through the window manager in
// programs with windows (installed with the container windows); none logs.
typedef void (*ActionWindowOpener)(IWindowProducer* producer);
RUVELO_EXPORT void setActionWindowOpener(ActionWindowOpener opener);
RUVELO_EXPORT void openActionWindow(IWindowProducer* producer);
// How a link used from a window with "autoclose" closes that window's top-level
// window; none leaves it open.
typedef void (*ActionWindowCloser)(IWindow* window);
RUVELO_EXPORT void setActionWindowCloser(ActionWindowCloser closer);
RUVELO_EXPORT void closeActionWindow(IWindow* window);

// The button bars and table selections the action kinds place their buttons on:
// toolkit windows, so the windows library installs the real ones with the container
// windows; tests install a recorder. Without one no button is placed.
class RUVELO_EXPORT IActionBars {
public:
    virtual ~IActionBars();
    // The button bar of a form or table window (interface 3), or null.
    virtual IBase* barOf(IBase* holder) = 0;
    // Each gives the button's id; -1 takes the next free one.
    virtual int addButton(IBase* bar, int id, const string& text, EventListener* listener) = 0;
    // The same with a picture beside the text; without a picture the text alone.
    virtual int addPictureButton(IBase* bar, int id, const string& text, IIcon* picture,
                                 EventListener* listener)
    {
        return addButton(bar, id, text, listener);
    }
    virtual void addSeparator(IBase* bar, int id) = 0;
    // The same in the bar's trailing group (the far end of a horizontal bar), where the
    // buttons of a form's own bar row go.
    virtual int addTrailingButton(IBase* bar, int id, const string& text, EventListener* listener) = 0;
    virtual void addTrailingSeparator(IBase* bar, int id) = 0;
    virtual void setButtonEnabled(IBase* bar, int id, bool enabled) = 0;
    virtual void setButtonVisible(IBase* bar, int id, bool visible) = 0;
    // The ids of the rows selected in the pane's table.
    virtual void selection(ITablePane* pane, std::vector<uint32_t>& ids) = 0;
    // The listener hears every change of the pane's selection.
    virtual void addSelectionListener(ITablePane* pane, EventListener* listener) = 0;
};
// Not owned: whoever installs one keeps it alive until it installs null.
RUVELO_EXPORT void setActionBars(IActionBars* bars);
RUVELO_EXPORT IActionBars* actionBars();
