/*
 * Shows one child window at a time, picked by child index. select() records the index and asks for
 * a relayout; layout() then derives every child's visibility from that index and gives the chosen
 * one the whole client area. The state is an index and not a window, so adding or removing a child
 * ahead of the chosen one changes which card the next layout shows.
 */
#include "vuz/panes/deck_pane.h"

#include "vuz/panes/field_table.h"
#include "vuz/panes/pane_common.h"

using namespace panes;

namespace {

class DeckPane : public IDeckPane, public IFieldTable {
public:
    DeckPane() : selected(-1) {}

    void realize(IWindow* parent) override { createLightweight(parent); }

    void* cast(unsigned id) override
    {
        // Each interface is a separate base, so the pointer is converted before it becomes a
        // void*; the caller reads it back as the interface it asked for.
        if (id == CAST_DECK_PANE)
            return static_cast<IDeckPane*>(this);
        if (id == CAST_FIELD_TABLE)
            return static_cast<IFieldTable*>(this);
        return IWindow::cast(id);
    }

    void select(int index) override
    {
        if (index == selected)
            return;
        int previous = selected;
        // Stays -1 unless the loop meets the index, as with select(5) on three cards.
        selected = -1;
        int i = 0;
        for (IWindow* c = getChild(nullptr); c; c = getChild(c), ++i) {
            if (i == previous) {
                c->setVisible(false);
                c->setBounds(nullptr, Rect(), 0);
            }
            if (i == index) {
                selected = index;
                c->setVisible(true);
            }
        }
        relayout();
    }

    void layout() override
    {
        LayoutPass pass;
        Rect r = getClientAreaBounds();
        PlaceContext place;
        int i = 0;
        for (IWindow* c = getChild(nullptr); c; c = getChild(c), ++i) {
            c->setVisible(i == selected);
            if (i == selected)
                c->setBounds(place.forChild(c), r, 0);
        }
    }

    Point computeSize(int w, int h) override
    {
        Point size;
        // After a layout only the selected card is visible, so the size follows that card.
        for (IWindow* c = getChild(nullptr); c; c = getChild(c))
            if (c->isVisible())
                size = size.max(c->computeSize(w, h));
        return size;
    }

    int getBaseline(int h) override
    {
        int best = 0;
        for (IWindow* c = getChild(nullptr); c; c = getChild(c)) {
            if (!c->isVisible())
                continue;
            int b = c->getBaseline(h);
            if (b > best)
                best = b;
        }
        return best;
    }

    int minimumColumnWidth() override
    {
        int best = 0;
        // Hidden cards are asked too, so the answer does not depend on which card is selected.
        for (IWindow* c = getChild(nullptr); c; c = getChild(c)) {
            IFieldTable* t = castTo<IFieldTable>(c, CAST_FIELD_TABLE);
            if (t) {
                int m = t->minimumColumnWidth();
                if (m > best)
                    best = m;
            }
        }
        return best;
    }

    void setColumnWidth(int width) override
    {
        for (IWindow* c = getChild(nullptr); c; c = getChild(c)) {
            IFieldTable* t = castTo<IFieldTable>(c, CAST_FIELD_TABLE);
            if (t)
                t->setColumnWidth(width);
        }
    }

private:
    int selected;
};

}  // namespace

IDeckPane* createDeckPane()
{
    return new DeckPane;
}
