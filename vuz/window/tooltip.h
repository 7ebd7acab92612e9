#pragma once
// Tooltips: when the mouse rests over a toolkit window for a second, that
// window and then its ancestors are asked for a tooltip window for the point
// (IWindow::getTooltipWindow); the first one offered is shown near the cursor.
// Any key, any button press and any real mouse movement hides it again.
#include "foundation/export.h"
#include "foundation/string.h"
#include "foundation/vector.h"
#include "vuz/window/window.h"

class RUVELO_EXPORT TooltipWindow : public IWindow {
public:
    TooltipWindow();
    ~TooltipWindow() override;
    void realize(IWindow* owner) override;
    void* cast(unsigned id) override;
    bool onMsg(unsigned msg, WPARAM w, LPARAM l, LRESULT* result) override;
    bool isTopWindow() override;
    Point computeSize(int w, int h) override;
    // Appends the lines of `text` (split at line feeds; a final line feed adds
    // no line) and, when realized, resizes and shows the window.
    virtual void setTipText(string const& text);
    // Replaces every line with those of `text` (a tip that learns more while shown).
    void replaceTipText(string const& text);

    vector<string> const& getLines() const { return lines; }
    int getLineHeight() const { return lineHeight; }

private:
    void paintTip();

    vector<string> lines;
    int lineHeight = 0;
};

// A new tooltip window (count 0, not visible) holding the lines of `text`.
RUVELO_EXPORT IWindow* createTooltip(string const& text);

// Run by the message loop after TranslateMessage; true swallows the message.
RUVELO_EXPORT bool relayTooltipMessage(MSG* msg);
// The hover timer's handler.
RUVELO_EXPORT void onHoverTimer(IEvent* event);
// Shows `tooltip` for `owner` at a screen point / below the owner.
RUVELO_EXPORT void showTooltip(IWindow* owner, IWindow* tooltip, Point const& screenPoint);
RUVELO_EXPORT void showTooltipBelow(IWindow* owner, IWindow* tooltip);

// The tooltip shown now (null when none) and the window it belongs to.
RUVELO_EXPORT IWindow* getShownTooltip();
RUVELO_EXPORT IWindow* getHoveredWindow();
