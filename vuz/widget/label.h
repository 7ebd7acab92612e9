#pragma once
// The passive widgets: the field label (its text shortened to its width, the
// full text in a tooltip), the separator line and the spacer.
#include "foundation/export.h"
#include "vuz/widget/widget.h"
#include "vuz/window/window.h"

class RUVELO_EXPORT Label : public IWindow, public IStatic {
public:
    Label(string const& text, bool leftAligned);
    void realize(IWindow* parent) override;
    void* cast(unsigned id) override;
    Point computeSize(int w, int h) override;
    int getBaseline(int height) override;
    void layout() override;
    void paint(IDC* dc) override;
    void setText(string const& text) override;
    string getText() override { return fullText; }
    void setForeground(Color const& c) override;
    void dpiChanged() override;
    IWindow* getTooltipWindow(Point const& p) override;
    // The text as shown (shortened with an ellipsis to the width).
    string getShownText() { return IWindow::getText(); }

private:
    string fullText;
    Color colour;
    Point cached;
    bool leftAligned;
};

RUVELO_EXPORT IWindow* createLabel(string const& text, bool leftAligned);
RUVELO_EXPORT IWindow* createSeparator(bool vertical);
RUVELO_EXPORT IWindow* createSpacer();
