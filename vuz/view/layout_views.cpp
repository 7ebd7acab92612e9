// Views that are parts of a form's layout rather than values: a text line, a separator
// line and the header of an inline tab. Each holds one window as its label (a whole
// row of the form) and has no widget; showing and hiding are counted.
#include "vuz/panes/surrounded_pane.h"
#include "vuz/view/view.h"
#include "vuz/view/view_factories.h"
#include "vuz/widget/framed_pane.h"
#include "vuz/widget/label.h"

namespace {

class LayoutView : public IView {
public:
    enum Kind { LABEL, SEPARATOR, TAB_HEADER };
    LayoutView(Kind kind, string const& text) : kind(kind), text(text), shows(1) {}

    IWindow* createLabel() override
    {
        if (!window) {
            if (kind == LABEL) {
                window = ::createLabel(text, false);
            } else if (kind == SEPARATOR) {
                window = createSeparator(false);
            } else {
                ISurroundedPane* pane = createSurroundedPane(0, 0);
                Insets margins;
                margins.top = 12;
                pane->setInsets(margins);
                pane->setCenter(createFramedPane(text));
                window = pane;
            }
        }
        return window;
    }
    IWindow* createWidget(IWindow*) override { return nullptr; }
    void load() override {}
    void commit() override {}
    bool isModified() override { return false; }
    void enable() override {}
    void disable() override {}
    // A line of text or a separator takes no input; a tab header follows the form.
    bool isEnabled() override { return kind == TAB_HEADER; }
    void show() override
    {
        if (++shows == 1 && window)
            window->setVisible(true);
    }
    void hide() override
    {
        if (--shows == 0 && window)
            window->setVisible(false);
    }
    bool isVisible() override { return shows > 0; }
    bool isValid() override { return true; }
    void errorText(string&, string&) override {}

private:
    Kind kind;
    string text;
    int32_t shows;
    Reference<IWindow> window;
};

}  // namespace

IView* labelView(string const& text)
{
    return new LayoutView(LayoutView::LABEL, text);
}

IView* separatorView()
{
    return new LayoutView(LayoutView::SEPARATOR, string());
}

IView* tabHeaderView(string const& caption)
{
    return new LayoutView(LayoutView::TAB_HEADER, caption);
}
