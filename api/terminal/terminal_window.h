#pragma once
// The window over a terminal screen: paints the cells in a fixed-pitch font with a
// 16-colour palette, keeps a scroll bar over the scrollback, turns keys, mouse and
// clipboard actions into terminal input and tells its owner when its size in cells
// changed. The shell makes one per console session, feeds it the router's output and
// sends what the window hands its output listener to the router.
//
// Output is painted once per turn of the message loop: feed only invalidates the
// changed cells, so a fast stream is painted when the loop has nothing else to do.
#include <stdint.h>

#include "api/terminal/terminal_screen.h"
#include "foundation/export.h"
#include "foundation/listener.h"
#include "vuz/window/window.h"

class IBrush;
class IFont;
class IScrollBar;

class RUVELO_EXPORT TerminalWindow : public IWindow {
public:
    TerminalWindow();
    ~TerminalWindow() override;

    // ---- operations after IWindow's, in slot order ----
    // The screen's output listener: typed characters, key sequences, pasted text and
    // the terminal's replies, each as a TextEvent.
    virtual void setOutputListener(EventListener* listener);
    // Told (an empty event) after a layout that changed the size in cells.
    virtual void setResizeListener(EventListener* listener);
    virtual void feed(const char* bytes, uint32_t n);
    virtual int32_t getColumns();
    virtual int32_t getRows();

    // ---- IWindow ----
    void realize(IWindow* parent) override;
    void destroyed() override;
    void paint(IDC* dc) override;
    bool onLButtonDown(int keys, Point const& p) override;
    bool onLButtonUp(int keys, Point const& p) override;
    bool onLButtonDblClick(int keys, Point const& p) override;
    bool onRButtonUp(int keys, Point const& p) override;
    bool onMouseMove(int keys, Point const& p) override;
    bool onMouseWheel(int keys, Point const& p, int delta) override;
    bool onKeyDown(int key, int lParam) override;
    bool onChar(char c, int lParam) override;
    bool onMsg(unsigned msg, WPARAM w, LPARAM l, LRESULT* result) override;
    void layout() override;
    Point computeSize(int w, int h) override;
    int getDialogCode(MSG* msg) override;

    // ---- for the owner and the tests ----
    TerminalScreen* getScreen() { return screen.get(); }
    bool isScrollLocked() const { return scrollLock != 0; }
    // The line shown at the top (the scroll bar's position).
    int32_t getTopLine();
    Point getCellSize() const { return cell; }
    bool hasSelection() const { return selectionPresent; }
    // The selection, end exclusive, as (column, line) cells.
    Point getSelectionStart() const { return selStart; }
    Point getSelectionEnd() const { return selEnd; }
    // WM_PAINTs handled so far.
    uint32_t getPaintCount() const { return paints; }
    // Copies the cells [from, to) to the clipboard; pastes the clipboard's text.
    void copy(Point from, Point to);
    void paste();
    // The RGB of a text colour and of a background index as painted.
    static Color textColor(uint32_t index);
    static Color backgroundColor(uint32_t index);

private:
    void onScreenChange(IEvent* event);
    void onScroll(IEvent* event);
    void send(const string& text);
    void sendKeySequence(const char* sequence);
    void updateScrollBar();
    void showBottom();
    void scrollBy(int32_t d);
    void scrollTo(int32_t line);
    Point cellAt(Point const& p);
    Rect textArea();
    void invalidateLines(int32_t first, int32_t last);
    void makeFonts();
    void measureCell();
    IBrush* brush(uint32_t backgroundIndex);
    bool isSelected(int32_t column, int32_t line) const;
    void paintRow(IDC* dc, int32_t row, int32_t line);
    void popupMenu(Point const& p);

    Reference<TerminalScreen> screen;
    IScrollBar* bar;
    // The bar is a child; held here too, so the destructor may still reach it.
    Reference<IWindow> barHold;
    Reference<EventListener> scrollListener;
    Reference<EventListener> changeListener;
    Reference<EventListener> resizeListener;
    Reference<EventListener> outputListener;
    Reference<IFont> normalFont;
    Reference<IFont> boldFont;
    bool boldMade;
    Point cell;
    Reference<IBrush> brushes[16];
    Point selStart;
    Point selEnd;
    Point anchor;
    Point current;
    bool selecting;
    bool selectionPresent;
    uint8_t scrollLock;
    int32_t wheelRemainder;
    int32_t position;
    uint32_t paints;
};

// A new terminal window (count 0) over a new 80 by 24 screen.
RUVELO_EXPORT TerminalWindow* createTerminalWindow();
