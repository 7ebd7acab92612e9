#pragma once
// The field pane: the form layout of the program. Rows of a right-aligned label,
// a field and an optional window after the field, plus full-width rows, with one
// common label column, em-based spacing and an optional vertical scroll bar that
// scrolls by whole rows. It aligns its label column with other field panes
// through IFieldTable.
#include "foundation/export.h"
#include "vuz/widget/widget.h"
#include "vuz/window/window.h"

class IScrollBar;

class RUVELO_EXPORT IFieldPane : public IWindow, public IFieldTable {
public:
    virtual void setInsets(Insets const& insets) = 0;
    virtual void setGrowToFit(bool on) = 0;
    virtual void insertRowAfter(IWindow* label, IWindow* field, IWindow* extra, IWindow* anchor) = 0;
    virtual void insertFullRowAfter(IWindow* window, IWindow* anchor) = 0;
    virtual void insertRowBefore(IWindow* label, IWindow* field, IWindow* extra, IWindow* anchor) = 0;
    virtual void insertFullRowBefore(IWindow* window, IWindow* anchor) = 0;
    virtual void setLabel(IWindow* field, IWindow* label) = 0;
    virtual IWindow* previousField(IWindow* field) = 0;

    // The scroll bar (null unless made scrollable), the number of rows, and a
    // scroll by the codes of the Windows scroll messages (SB_LINEUP ...).
    virtual IScrollBar* getScrollBar() = 0;
    virtual unsigned rowCount() = 0;
    virtual void scrollRows(int code, int delta, int position) = 0;
};

// The label of a row that continues the row above: it has no label of its own
// and shows the label of a hidden row above it.
RUVELO_EXPORT IWindow* continuationLabel();

RUVELO_EXPORT IFieldPane* createFieldPane(bool scrollable);
