#pragma once
// RunningWindow: what the action and query windows share on top of RunWindow: they run
// one thing (an action, a query) from their form, show its running state through
// IRunFace, and answer Start, Stop and Close the same way. Each window says how its
// thing starts and stops.
#include "api/actwin/run_buttons.h"
#include "api/actwin/run_window.h"

class RUVELO_EXPORT RunningWindow : public RunWindow, public IRunFace {
public:
    explicit RunningWindow(bool closeWhenDone);
    ~RunningWindow() override;

    // 3 the toolbar, 1006 this window (as PaneWindow), 1007 the form; the rest the frame.
    void* cast(unsigned id) override;

    // IRunFace
    void setButtonEnabled(int id, bool enabled) override;
    void setDefaultButton(int id) override;
    void setTitle(const string& title) override;
    void closeWindow() override;

    // What the buttons do: Start commits the form first (waiting for a look-up it needs).
    void start();
    void stop();

protected:
    virtual bool isRunning() = 0;
    // The form is committed: run.
    virtual void run() = 0;
    // Stop the run; quiet when the window closes (nothing left to tell).
    virtual void stopRun(bool quiet) = 0;

    // The toolbar with these buttons, all answered by onButton.
    void makeButtons(const std::vector<RunButton>& buttons, int em);
    // Start or Stop enabled and default as the run stands.
    void showRunButtons(bool running);

    bool closeWhenDone;
    bool closed;

private:
    void onButton(IEvent* e);
    void onPendingDone(IEvent* e);

    Reference<EventListener> buttonListener;
};
