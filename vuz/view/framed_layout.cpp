/*
 * Builds the framed layout in two steps, so that the caller can make the pane first and put the
 * centre in later; a window of another type is left unchanged.
 */
#include "vuz/view/framed_layout.h"

#include "vuz/panes/surrounded_pane.h"

// From vuz/widget/label.h, whose header clashes with the pane headers.
RUVELO_EXPORT IWindow* createLabel(string const& text, bool leftAligned);

IWindow* createFramedLayout(string const& text, IWindow** label)
{
    ISurroundedPane* pane = createSurroundedPane(6, 0);
    *label = createLabel(text, true);
    pane->setTop(*label);
    return pane;
}

void setFramedCentre(IWindow* pane, IWindow* centre)
{
    if (ISurroundedPane* s = dynamic_cast<ISurroundedPane*>(pane))
        s->setCenter(centre);
}
