#pragma once
// The read-only selectable text box, the link label and the section header.
#include "foundation/export.h"
#include "vuz/gdi/icon.h"
#include "vuz/widget/widget.h"
#include "vuz/window/window.h"

class RUVELO_EXPORT IStaticBox : public IWindow {
public:
    virtual void setClickListener(EventListener* l) = 0;
    virtual void setCharListener(EventListener* l) = 0;
    virtual void setKeyListener(EventListener* l) = 0;
    virtual void setHintSource(IHintSource* source) = 0;

    // The selection (anchor and caret, character indices of the shown text), the
    // shown text, and the character index at an x in the box's coordinates.
    virtual void getSelection(int* anchor, int* caret) = 0;
    virtual string getShownText() = 0;
    virtual int indexAt(int x) = 0;
    // The text "Copy" puts on the clipboard for the current selection.
    virtual string selectedText() = 0;
};

class RUVELO_EXPORT IHeader : public IWindow, public IFieldTable {
public:
    virtual void setIcon(IIcon* icon) = 0;
    virtual void setListener(EventListener* l) = 0;
    virtual void removeListener(EventListener* l) = 0;
    virtual Point getHeadingSize() = 0;
};

class RUVELO_EXPORT LinkLabel : public IWindow {
public:
    explicit LinkLabel(string const& text);
    ~LinkLabel() override;
    void realize(IWindow* parent) override;
    Point computeSize(int w, int h) override;
    void paint(IDC* dc) override;
    HCURSOR getCursor(Point const& p) override;
    bool onLButtonDown(int keys, Point const& p) override;
    bool onLButtonUp(int keys, Point const& p) override;
    void setText(string const& text) override;
    string getText() override { return text; }
    void dpiChanged() override { cached = Point(); }
    virtual void setListener(EventListener* l);
    bool isPressed() const { return pressed; }

private:
    string text;
    Point cached;
    bool pressed = false;
    Reference<EventListener> listener;
};

RUVELO_EXPORT IWindow* createStaticBox(string const& text, unsigned widthChars);
RUVELO_EXPORT IWindow* createHeader(string const& title);
