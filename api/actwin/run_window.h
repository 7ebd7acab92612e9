#pragma once
// RunWindow: what the action, query and doit windows share around their object pane
// (the pane and its forwarding come from PaneWindow): the frame, the button column,
// the status bar the descriptor's status fields go to, and the frame's end.
#include <stdint.h>

#include <vector>

#include "api/actwin/run_buttons.h"
#include "api/objwin/object_window.h"
#include "foundation/export.h"

class IConvertor;
class IStatusBar;
class IToolbar;
class ISurroundedPane;

class RUVELO_EXPORT RunWindow : public PaneWindow {
public:
    RunWindow();
    ~RunWindow() override;

    // These windows keep their object's name as title and have no bottom windows;
    // status fields go to a status bar made on the first.
    void addStatusText(string* value) override;
    void addStatusField(void* value, IConvertor* convertor, bool hideWhenUnset, int width) override;
    void setButtonText(int id, const string& text) override;

    IToolbar* getButtons() { return toolbar; }
    IStatusBar* getStatusBar() { return statusBar; }
    ISurroundedPane* getFrame() { return frame; }
    // Destroys the frame: the window goes with it.
    void close();

protected:
    // Places a status bar at the frame's bottom (once) with field 0.
    void makeStatusBar();
    void setStatus(int key, const string& text);

    Reference<ISurroundedPane> frame;
    Reference<IToolbar> toolbar;
    Reference<IStatusBar> statusBar;
    int32_t fieldCounter;
};

// Adds the buttons in order, all to one listener; a separator is added hidden.
RUVELO_EXPORT void addRunButtons(IToolbar* toolbar, const std::vector<RunButton>& buttons,
                                 EventListener* listener);
