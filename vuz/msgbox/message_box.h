#pragma once
// Small top-level boxes that tell the user something or ask a yes/no question while
// the main window waits: a message box ("OK"), a question box ("Yes", "No"), a progress
// box (a text the caller keeps updating, "Cancel") and a big message box (a long text in
// a scrollable, read-only, fixed-width edit, "OK").
//
// While a box is shown the main window is disabled; it is enabled and activated again
// when the last shown box goes, whichever way it goes. A pressed button closes the box
// first, then tells the listener: 0 for "No", 1 for every other standard button, the
// index for an extra button (to that button's own listener). The buttons are a
// toolbar's: Enter presses its default button and Escape its escape button, "No" in a
// question box, "Cancel" in a progress box and "OK" otherwise, so a box dismissed
// with Escape still answers. A box closed by its caller tells no listener.
#include "foundation/export.h"
#include "foundation/listener.h"
#include "vuz/window/window.h"

enum : int {
    BOX_OK = 1,
    BOX_CANCEL = 2,
    BOX_YES = 4,
    BOX_NO = 8,
    BOX_FIRST_EXTRA = 16,  // ids of buttons added with addButton
};

class RUVELO_EXPORT BoxButtonEvent : public IEvent {
public:
    explicit BoxButtonEvent(int value) : value(value) {}
    virtual int getValue() { return value; }

private:
    int value;
};

class RUVELO_EXPORT IMessageBox : public IWindow {
public:
    ~IMessageBox() override;
    virtual void setListener(EventListener* listener) = 0;
    virtual void setMessage(string const& text) = 0;
    // Adds a button to the left group; its listener gets the button's index among the
    // added ones (the first 0).
    virtual void addButton(EventListener* listener, string const& text) = 0;
    virtual void addEmptyButton() = 0;
    virtual void show() = 0;
    virtual void close() = 0;

    // ---- for tests and callers that drive a box (no slot of their own) ----
    // The button of that id as a click would press it (when it shows and is enabled).
    virtual void pressButton(int id) = 0;
    // Where the button is, in the box's client coordinates; empty when it does not show.
    virtual Rect getButtonBounds(int id) = 0;
    virtual string getMessage() = 0;
};

RUVELO_EXPORT IMessageBox* createMessageBox(string const& title, string const& text);
RUVELO_EXPORT IMessageBox* createProgressBox(string const& title, string const& text);
RUVELO_EXPORT IMessageBox* createQuestionBox(string const& title, string const& text);
RUVELO_EXPORT IMessageBox* showMessageBox(string const& title, string const& text, EventListener* listener);
RUVELO_EXPORT IMessageBox* showProgressBox(string const& title, string const& text, EventListener* listener);
RUVELO_EXPORT IMessageBox* showQuestionBox(string const& title, string const& text, EventListener* listener);
// The text's bare line feeds become CR LF.
RUVELO_EXPORT IMessageBox* createBigMessageBox(string const& title, string const& text);
RUVELO_EXPORT IMessageBox* showBigMessageBox(string const& title, string const& text);
