#pragma once
// The doit window sends one command: its form holds the command's object, its button
// (text from the descriptor) submits the object to its owner (a command runner), after
// a confirmation question when it has one. A success closes the window; a failure
// keeps it open for another try. It is no action window (it does not answer 1006).
#include "api/actwin/run_window.h"
#include "api/actwin/run_buttons.h"

class RUVELO_EXPORT DoitWindow : public RunWindow {
public:
    DoitWindow(IObject* object, const string& buttonText, int layout, const string& progressText,
               const string& confirmText);
    ~DoitWindow() override;

    // These keep nothing: the doit window has no status fields of the descriptor's.
    void addStatusText(string* value) override;
    void addStatusField(void* value, IConvertor* convertor, bool hideWhenUnset, int width) override;
    // 3 the toolbar, 1007 the form; the rest the frame.
    void* cast(unsigned id) override;

    // What the button does.
    void run();

    IObject* getObject() { return object; }
    bool isSending() const { return pending.get() != nullptr; }

private:
    void onButton(IEvent* e);
    void onAnswer(IEvent* e);
    void onResult(IEvent* e);
    void onDestroyed(IEvent* e);
    void send();
    void setButtonsEnabled(bool on);

    Reference<IObject> object;
    Reference<EventListener> pending;  // the result listener of the run in flight
    Reference<EventListener> destroyListener;
    Reference<EventListener> buttonListener;
    string progressText;
    string confirmText;
    bool asking;
    bool closed;
};

// A new window holding itself until its frame is destroyed.
RUVELO_EXPORT DoitWindow* createDoitWindow(IObject* object, const string& buttonText, int layout,
                                           const string& progressText, const string& confirmText);
