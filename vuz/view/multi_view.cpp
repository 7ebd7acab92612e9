/*
 * Edits a list in place through per-element blocks. load() copies elements from the list into one
 * block per row, row views edit those blocks, and commit() clears the list and appends the blocks
 * back, so the list itself changes only at commit. Buttons and keys end in userAdd() or
 * userRemove(), which change the rows, mark the label entry and pass the change to listeners
 * through a scratch list. While there are no rows, a header pane stands in for them and offers the
 * first add. The exported functions at the end reach the same operations for callers that hold
 * only an IView.
 */
#include "vuz/view/multi_view.h"

#include <windows.h>

#include "foundation/vector.h"
#include "vuz/panes/flow_pane.h"
#include "vuz/view/view_base.h"
#include "vuz/view/view_label.h"
#include "vuz/widget/combo_box.h"
#include "vuz/widget/compact_buttons.h"
#include "vuz/widget/field_pane.h"
#include "vuz/widget/static_box.h"
#include "vuz/widget/text_edit.h"
#include "vuz/window/window_event.h"

IListRowSource::~IListRowSource()
{}

namespace {

enum { ICON_ACTIVE = 444, ICON_NO_REMOVE = 445, ICON_NO_ADD = 446, ICON_SECOND = 449 };

IIcon* listIcon(int id)
{
    // Loaded together on the first call and then shared by every list view, so callers get the
    // same icon objects each time.
    static IIcon* icons[4];
    static bool loaded = false;
    if (!loaded) {
        loaded = true;
        icons[0] = loadViewIcon(ICON_ACTIVE);
        icons[1] = loadViewIcon(ICON_NO_REMOVE);
        icons[2] = loadViewIcon(ICON_NO_ADD);
        icons[3] = loadViewIcon(ICON_SECOND);
    }
    switch (id) {
    case ICON_ACTIVE:
        return icons[0];
    case ICON_NO_REMOVE:
        return icons[1];
    case ICON_NO_ADD:
        return icons[2];
    default:
        return icons[3];
    }
}

bool shiftOrCtrl()
{
    // The 0x8000 bit of GetKeyState is set while the key is held down; the low bit is only the
    // toggle state and is masked out.
    return (GetKeyState(VK_SHIFT) & 0x8000) || (GetKeyState(VK_CONTROL) & 0x8000);
}

class MultiView;

// One element's widgets together with its storage. Row has no destructor, and copies of it share
// the same block pointer, so the block is freed only by dropRow().
struct Row {
    Reference<IWindow> pane;
    Reference<IView> view;
    // The text edit or combo box that takes the keyboard focus and carries the key listeners; null
    // when the row's editor has neither, and then the row has no Delete, Backspace or Insert
    // handling.
    Reference<IWindow> focus;
    // Null when maximum is 0, since such a list offers no adding or removing.
    Reference<ICompactButtons> buttons;
    char* block = nullptr;
};

// Keeps rows in list order, with their panes placed one after another behind the header. The
// header is visible only when the view is shown and has no rows. A disables count below 0 means
// disabled and a shows count above 0 means visible; both are counters, so calls must be paired.
class MultiView : public ViewBase {
public:
    MultiView(string const& name, void* value, IArrayAccessor* accessor, IListRowSource* source,
              int32_t minimum, int32_t maximum, bool autoHide, unsigned char* presence,
              IConvertor* presenceConvertor)
        : ViewBase(name), valuePointer(value), accessor(accessor), source(source), minimum(minimum),
          maximum(maximum), autoHide(autoHide), presence(presence), presenceConvertor(presenceConvertor)
    {
        // Snapshot of the list as it was at construction. commit() and refill() fall back to these
        // copies when the view is disabled.
        uint32_t n = accessor->count(value);
        for (uint32_t i = 0; i < n; ++i) {
            // Built before the copy: strings and byte strings are assigned into.
            char* b = newBlock();
            accessor->initElement(b);
            accessor->get(value, i, b);
            copies.push_back(b);
        }
        // One listener object serves all rows, so the handlers work out the row from the event's
        // source with rowOf() or rowOfButtons().
        keyListener = createListener(this, &MultiView::onRowKey);
        charListener = createListener(this, &MultiView::onRowChar);
        removeButton = createListener(this, &MultiView::onRemoveButton);
        addButton = createListener(this, &MultiView::onAddButton);
        headerClick = createListener(this, &MultiView::onHeaderClick);
        headerChar = createListener(this, &MultiView::onHeaderChar);
        headerKey = createListener(this, &MultiView::onHeaderKey);
    }
    ~MultiView() override
    {
        // These listeners call back into this view, and the box may still exist after it, so they
        // are detached first.
        if (box) {
            box->setClickListener(nullptr);
            box->setCharListener(nullptr);
            box->setKeyListener(nullptr);
        }
        // The header's buttons can outlive the view on its form and still be pressed.
        if (headerButtons)
            headerButtons->removeListener(1, headerClick);
        loading = true;  // nothing is laid out or focused on the way out
        for (Row* r = rows.begin(); r != rows.end(); ++r)
            dropRow(*r);
        for (char** c = copies.begin(); c != copies.end(); ++c)
            freeBlock(*c);
    }
    void* cast(unsigned id) override
    {
        if (id == CAST_VIEW_211) {
            // The caller gets a pointer to a member, so the answer lives as long as the view but
            // is brought up to date only by the next cast.
            present = rows.size() > 0;
            return &present;
        }
        return nullptr;
    }
    void* value() override
    {
        // With a row listener in place the scratch list is refilled at each load() and each row
        // change. Without one nothing keeps it current, so it is rebuilt here on demand.
        void* scratch = source->scratchList();
        if (!rowListener && scratch)
            refill(scratch);
        return scratch;
    }
    void addListener(EventListener* l) override
    {
        listeners.add(l);
        // Rows are listened to only while someone listens to this view. The first listener hooks
        // up the existing rows, and addRow() hooks up later ones.
        if (!rowListener) {
            rowListener = createListener(this, &MultiView::onRowChange);
            for (Row* r = rows.begin(); r != rows.end(); ++r)
                r->view->addListener(rowListener);
        }
    }
    void removeListener(EventListener* l) override
    {
        listeners.remove(l);
        // The last listener has gone. Clearing rowListener also switches value() back to refilling
        // on demand.
        if (listeners.count() == 0 && rowListener) {
            for (Row* r = rows.begin(); r != rows.end(); ++r)
                r->view->removeListener(rowListener);
            rowListener = nullptr;
        }
    }
    IWindow* createLabel() override { return createViewLabel(name); }
    IWindow* createWidget(IWindow* label) override
    {
        attachLabel(label);
        // Kept because each row's view is later given this same label when it creates its widget.
        listLabel = label;
        IFlowPane* h = createFlowPane(1, true, false);
        header = h;
        widget = h;
        IWindow* b = createStaticBox(string(), 0);
        box = dynamic_cast<IStaticBox*>(b);
        h->add(b);
        // A maximum of 0 makes the list fixed: the header gets no listeners and no buttons, and
        // addRow() gives the rows no buttons either.
        if (maximum != 0) {
            box->setClickListener(headerClick);
            box->setCharListener(headerChar);
            box->setKeyListener(headerKey);
            headerButtons = dynamic_cast<ICompactButtons*>(
                createCompactButtons(listIcon(ICON_NO_REMOVE), listIcon(ICON_SECOND), 2));
            // The header stands for an empty list, so there is nothing to remove and only the add
            // button, number 1, stays usable.
            headerButtons->setButtonEnabled(0, 0);
            headerButtons->setButtonTooltip(1, string("Add new value"));
            headerButtons->addListener(1, headerClick);
            h->add(headerButtons);
        }
        return h;
    }
    void load() override
    {
        // Rows are inserted as siblings of the header, so nothing can be built until the header
        // itself has a parent.
        if (!header || !header->getParent())
            return;
        // Listeners are notified below and may release the view; this reference keeps it alive
        // until the function returns.
        Reference<MultiView> self(this);
        // Keeps addRow() and removeRow() from moving the focus or laying out the form for every
        // single row.
        loading = true;
        rowsAdded = false;
        uint32_t n = 0;
        // With a presence byte other than 1 the list counts as empty whatever it holds, so all
        // rows are taken away.
        if (!presence || *presence == 1)
            n = accessor->count(valuePointer);
        logTrace(n);
        uint32_t shown = rows.size() < n ? rows.size() : n;
        // Rows that already exist are reused: the new element is written into the same block and
        // the view reloads from it, which keeps the widgets. With 3 rows and 5 elements, 3 are
        // reloaded and 2 are added.
        for (uint32_t i = 0; i < shown; ++i) {
            accessor->get(valuePointer, i, rows.begin()[i].block);
            rows.begin()[i].view->load();
        }
        bool changed = rows.size() != n;
        // Removing from the end leaves the indexes of the remaining rows unchanged.
        while (rows.size() > n)
            removeRow(rows.size() - 1);
        while (rows.size() < n)
            addRow(rows.size());
        if (changed)
            relayout();
        if (rowListener) {
            refill(source->scratchList());
            listeners.notify();
        }
        // A minimum of -1 means no lower limit and a maximum of 0 means no upper check. With
        // minimum 2, a list of 1 is marked invalid here and is then filled up with one more row
        // below.
        bool bad = (minimum != -1 && static_cast<int32_t>(n) < minimum) ||
                   (maximum != 0 && maximum < static_cast<int32_t>(n));
        setEntry(bad ? LABEL_SHOWN_INVALID : LABEL_SHOWN);
        if (minimum != -1 && static_cast<int32_t>(rows.size()) < minimum) {
            while (static_cast<int32_t>(rows.size()) < minimum)
                addRow(rows.size());
            relayout();
            setEntry(LABEL_CHANGED);
            // Marks the difference as made by the view rather than by the user, so that update()
            // may still reload over it.
            rowsAdded = true;
        }
        if (presence && box)
            box->setText(*presence == 2 && presenceConvertor ? presenceConvertor->format(presence)
                                                             : string());
        loading = false;
        // hidByAuto makes sure each automatic hide() is matched by exactly one show(). Without it,
        // repeated loads of an empty list would lower the shows count again and again, and a
        // single show() would no longer bring the view back.
        if (autoHide) {
            if (rows.size() && hidByAuto) {
                hidByAuto = false;
                show();
            } else if (!rows.size() && !hidByAuto) {
                hidByAuto = true;
                hide();
            }
        }
    }
    void commit() override
    {
        Reference<MultiView> self(this);
        if (isEnabled()) {
            // The row views must write into their blocks before the list is cleared and rebuilt
            // from them.
            commitRows();
            accessor->clear(valuePointer);
            for (Row* r = rows.begin(); r != rows.end(); ++r)
                accessor->append(valuePointer, r->block);
            setEntry(LABEL_SHOWN);
        } else {
            // Kept on purpose: a disabled list goes back to what it held when the view
            // was made.
            accessor->clear(valuePointer);
            for (char** c = copies.begin(); c != copies.end(); ++c)
                accessor->append(valuePointer, *c);
            load();
        }
    }
    // Returns true when there are user edits to keep, and false after reloading from the list.
    // Rows added only to reach the minimum do not count as edits, but a change inside any row
    // does.
    bool update() override
    {
        if (isModified()) {
            if (!rowsAdded)
                return true;
            for (Row* r = rows.begin(); r != rows.end(); ++r)
                if (r->view->isModified())
                    return true;
        }
        load();
        return false;
    }
    bool isModified() override
    {
        if (entryModified())
            return true;
        for (Row* r = rows.begin(); r != rows.end(); ++r)
            if (r->view->isModified())
                return true;
        return false;
    }
    bool isValid() override
    {
        if (entryInvalid())
            return false;
        for (Row* r = rows.begin(); r != rows.end(); ++r)
            if (!r->view->isValid())
                return false;
        return true;
    }
    // Only the first invalid row is asked to resolve, and its answer is returned. With all rows
    // valid there is nothing to start, even if the list's own count is out of range.
    bool startResolve(EventListener* done) override
    {
        for (Row* r = rows.begin(); r != rows.end(); ++r)
            if (!r->view->isValid())
                return r->view->startResolve(done);
        return false;
    }
    void cancelResolve() override
    {
        for (Row* r = rows.begin(); r != rows.end(); ++r)
            r->view->cancelResolve();
    }
    void enable() override
    {
        if (labelState)
            labelState->enable();
        // Every call is passed on, so each row view's own counter stays in step with this one.
        for (Row* r = rows.begin(); r != rows.end(); ++r)
            r->view->enable();
        // The controls come back only when the last disable() is undone. After two disable() calls
        // the count is -2; the first enable() gives -1 and changes nothing, the second gives 0 and
        // switches them on.
        if (++disables == 0)
            setControlsEnabled(true);
    }
    void disable() override
    {
        if (labelState)
            labelState->disable();
        for (Row* r = rows.begin(); r != rows.end(); ++r)
            r->view->disable();
        // Tests the value before the decrement, so only the step from 0 to -1 switches the
        // controls off.
        if (disables-- == 0)
            setControlsEnabled(false);
    }
    void show() override
    {
        // Acts only on the step from 0 to 1. The header comes back only if there are no rows to
        // show in its place.
        if (shows++ == 0) {
            if (IWindow* l = labelWindow())
                l->setVisible(true);
            for (Row* r = rows.begin(); r != rows.end(); ++r)
                r->pane->setVisible(true);
            if (header)
                header->setVisible(rows.size() == 0);
        }
    }
    void hide() override
    {
        if (--shows == 0) {
            if (IWindow* l = labelWindow())
                l->setVisible(false);
            for (Row* r = rows.begin(); r != rows.end(); ++r)
                r->pane->setVisible(false);
            if (header)
                header->setVisible(false);
        }
    }
    bool isVisible() override { return shows > 0; }
    void errorText(string& caption, string& text) override
    {
        // An empty list has no row to ask, so the view supplies its own message.
        if (rows.size() == 0) {
            caption = viewErrorCaption(name);
            text = string("Erron in ");
            text += name;
            text += " - at least one entry expected!";
            return;
        }
        for (Row* r = rows.begin(); r != rows.end(); ++r)
            if (!r->view->isValid()) {
                r->view->errorText(caption, text);
                return;
            }
        // Reached when every row is valid, for example when the list as a whole has too many
        // entries; the first row's text is used.
        rows.begin()->view->errorText(caption, text);
    }

    uint32_t rowCount() const { return rows.size(); }
    // Returns a borrowed pointer without adding a reference, or null when the index is past the
    // end.
    IView* rowView(uint32_t i) { return i < rows.size() ? rows.begin()[i].view.get() : nullptr; }

    // A row added or removed by the user.
    void userAdd(uint32_t i)
    {
        if (!isEnabled())
            return;
        Reference<MultiView> self(this);
        addRow(i);
        afterUserChange();
    }
    void userRemove(uint32_t i)
    {
        if (!isEnabled() || i >= rows.size())
            return;
        // Removing the row and notifying listeners can release the view, so it holds itself until
        // both are done.
        Reference<MultiView> self(this);
        removeRow(i);
        afterUserChange();
    }

private:
    // Returns zeroed raw storage of at least one byte. No element exists in it yet: the caller
    // must run initElement() before anything is assigned into it.
    char* newBlock()
    {
        uint32_t size = accessor->elementSize();
        char* b = new char[size ? size : 1]();
        return b;
    }
    // Ends the element's life through the accessor before releasing the raw bytes, because
    // delete[] on a char array knows nothing of strings held inside.
    void freeBlock(char* b)
    {
        accessor->destroyElement(b);
        delete[] b;
    }
    // Makes the scratch list hold what commit() would write: the rows' blocks when enabled, the
    // original copies when disabled.
    void refill(void* scratch)
    {
        accessor->clear(scratch);
        if (isEnabled()) {
            for (Row* r = rows.begin(); r != rows.end(); ++r)
                accessor->append(scratch, r->block);
        } else {
            for (char** c = copies.begin(); c != copies.end(); ++c)
                accessor->append(scratch, *c);
        }
    }
    void commitRows()
    {
        for (Row* r = rows.begin(); r != rows.end(); ++r) {
            // The row listener is taken off during the commit, so that a notification raised by it
            // does not come back as a user change through onRowChange().
            if (rowListener)
                r->view->removeListener(rowListener);
            r->view->commit();
            if (rowListener)
                r->view->addListener(rowListener);
        }
    }
    void logTrace(uint32_t n)
    {
        (void)n;  // traced objects are not known to the views yet
    }
    // Finds the nearest field pane above the header, or null when the header has no parent or sits
    // outside a form.
    IFieldPane* form()
    {
        for (IWindow* w = header ? header->getParent() : nullptr; w; w = w->getParent())
            if (IFieldPane* f = castTo<IFieldPane>(w, CAST_FIELD_PANE))
                return f;
        return nullptr;
    }
    void relayout()
    {
        if (loading)
            return;
        if (IWindow* p = header ? header->getParent() : nullptr)
            p->relayout();
    }
    void insertPane(IWindow* pane, IWindow* anchor)
    {
        if (IFieldPane* f = form()) {
            f->insertFullRowAfter(pane, anchor);
            return;
        }
        // Not in a form: the row goes right after the anchor among the header's siblings.
        IWindow* parent = header->getParent();
        if (!parent)
            return;
        // getChild() returns the child after the one given, so this is the sibling that follows
        // the anchor; null means the anchor is last and the pane is appended.
        IWindow* next = parent->getChild(anchor);
        if (next)
            parent->addBefore(pane, next);
        else
            parent->add(pane);
    }
    IWindow* findFocus(IWindow* w)
    {
        // VIEW_WHOLE_ROW is a marker and not a real window, so it must be ruled out before
        // anything is called on w.
        if (!w || w == VIEW_WHOLE_ROW)
            return nullptr;
        if (castTo<ITextEdit>(w, CAST_TEXT_EDIT) || castTo<IComboBox>(w, CAST_COMBO_BOX))
            return w;
        // Only direct children are searched, and the first edit or combo box wins.
        for (IWindow* c = w->getChild(nullptr); c; c = w->getChild(c))
            if (castTo<ITextEdit>(c, CAST_TEXT_EDIT) || castTo<IComboBox>(c, CAST_COMBO_BOX))
                return c;
        return nullptr;
    }
    // Builds the row's block, pane, view and buttons and then inserts it at index i, which may be
    // at most rows.size(). Used by load() and by userAdd(); only outside a load does it also lay
    // out and move the focus.
    void addRow(uint32_t i)
    {
        // The new pane goes behind the previous row's pane, or behind the header for row 0, which
        // keeps the order on screen equal to the order in rows.
        IWindow* anchor = i == 0 ? header.get() : rows.begin()[i - 1].pane.get();
        Row row;
        row.block = newBlock();
        accessor->initElement(row.block);
        // rows.size() is still the count without this row. When load() fills up to a minimum of 3
        // from a list of 2, the third row finds 2 >= 3 false and keeps the value given by
        // initElement().
        if (accessor->count(valuePointer) >= rows.size() + 1)
            accessor->get(valuePointer, i, row.block);
        IFlowPane* pane = createFlowPane(1, true, false);
        row.pane = pane;
        if (shows <= 0)
            pane->setVisible(false);
        insertPane(pane, anchor);
        row.view = source->createRowView(row.block);
        IWindow* w = row.view->createWidget(listLabel);
        if (w && w != VIEW_WHOLE_ROW)
            pane->add(w);
        row.view->load();
        if (rowListener)
            row.view->addListener(rowListener);
        row.focus = findFocus(w);
        if (ITextEdit* e = castTo<ITextEdit>(row.focus.get(), CAST_TEXT_EDIT)) {
            e->addCharListener(charListener);
            e->addKeyListener(keyListener);
        } else if (IComboBox* c = castTo<IComboBox>(row.focus.get(), CAST_COMBO_BOX)) {
            // A combo box with its own edit gets the listeners on that edit; otherwise only the
            // key listener goes on the combo box itself. dropRow() must follow the same branches
            // to take them off again.
            if (ITextEdit* ce = castTo<ITextEdit>(c->getEdit(), CAST_TEXT_EDIT)) {
                ce->addCharListener(charListener);
                ce->addKeyListener(keyListener);
            } else {
                c->addKeyListener(keyListener);
            }
        }
        // A new row view starts with a count of 0, so the list's count is replayed on it. With
        // disables at -2 the view is disabled twice, and two later enable() calls bring both back
        // to 0 together.
        for (int32_t d = disables; d < 0; ++d)
            row.view->disable();
        for (int32_t d = disables; d > 0; --d)
            row.view->enable();
        if (maximum != 0) {
            row.buttons = dynamic_cast<ICompactButtons*>(
                createCompactButtons(listIcon(ICON_ACTIVE), listIcon(ICON_SECOND), 2));
            row.buttons->setButtonTooltip(0, string("Remove value"));
            row.buttons->setButtonTooltip(1, string("Add new value"));
            row.buttons->addListener(0, removeButton);
            row.buttons->addListener(1, addButton);
            if (disables < 0)
                row.buttons->setEnabled(false);
            pane->add(row.buttons);
        }
        rows.insert(rows.begin() + i, row);
        // The copy in rows now owns the block.
        row.block = nullptr;
        // The count has changed, so the buttons of all rows may need a new state, not just those
        // of the new one.
        refreshButtons();
        if (header)
            header->setVisible(false);
        if (!loading) {
            relayout();
            if (IWindow* f = rows.begin()[i].focus)
                f->requestFocus();
            else if (IWindow* p = rows.begin()[i].pane->getChild(nullptr))
                p->requestFocus();
        }
    }
    // Undoes addRow() for one row: takes off the listeners, destroys the pane and frees the block.
    // It does not erase the entry from rows, which removeRow() does afterwards.
    void dropRow(Row& r)
    {
        if (rowListener)
            r.view->removeListener(rowListener);
        if (ITextEdit* e = castTo<ITextEdit>(r.focus.get(), CAST_TEXT_EDIT)) {
            e->removeCharListener(charListener);
            e->removeKeyListener(keyListener);
        } else if (IComboBox* c = castTo<IComboBox>(r.focus.get(), CAST_COMBO_BOX)) {
            if (ITextEdit* ce = castTo<ITextEdit>(c->getEdit(), CAST_TEXT_EDIT)) {
                ce->removeCharListener(charListener);
                ce->removeKeyListener(keyListener);
            } else {
                c->removeKeyListener(keyListener);
            }
        }
        if (r.buttons) {
            r.buttons->removeListener(0, removeButton);
            r.buttons->removeListener(1, addButton);
        }
        if (r.pane)
            r.pane->destroy();
        if (r.block)
            freeBlock(r.block);
        r.block = nullptr;
    }
    void removeRow(uint32_t i)
    {
        // The last row is about to go, so the header takes its place, unless the view is hidden.
        if (rows.size() == 1 && shows > 0 && header)
            header->setVisible(true);
        Row& r = rows.begin()[i];
        // Its entry in the shared label goes back to "shows the value" and stops
        // counting as an enabled view.
        if (r.view->isEnabled()) {
            r.view->commit();
            r.view->disable();
        }
        dropRow(r);
        rows.erase(rows.begin() + i, rows.begin() + i + 1);
        refreshButtons();
        if (!loading) {
            relayout();
            if (rows.size()) {
                // The focus goes to the row that moved into the gap, or to the new last row.
                // Removing index 0 of 3 focuses index 0 again; removing index 2 of 3 focuses index
                // 1.
                Row& at = rows.begin()[i < rows.size() ? i : rows.size() - 1];
                if (at.focus)
                    at.focus->requestFocus();
                else if (IWindow* c = at.pane->getChild(nullptr))
                    c->requestFocus();
            } else if (IWindow* c = header ? header->getChild(nullptr) : nullptr) {
                c->requestFocus();
            }
        }
    }
    // Sets each row's buttons from the count and the limits. With minimum 1 and maximum 3, a count
    // of 1 blocks removing, 2 allows both, and 3 blocks adding.
    void refreshButtons()
    {
        if (maximum == 0)
            return;
        int32_t count = rows.size();
        for (Row* r = rows.begin(); r != rows.end(); ++r) {
            if (!r->buttons)
                continue;
            if (count >= maximum) {
                r->buttons->setIcon(listIcon(ICON_NO_ADD));
                r->buttons->setButtonEnabled(1, 0);
            } else {
                r->buttons->setButtonEnabled(1, 1);
            }
            // Runs after the maximum check, so when both limits are reached, as with minimum and
            // maximum both 2, the icon for blocked removal is the one that stays.
            if (minimum != -1 && minimum >= count) {
                r->buttons->setIcon(listIcon(ICON_NO_REMOVE));
                r->buttons->setButtonEnabled(0, 0);
            } else {
                r->buttons->setButtonEnabled(0, 1);
                // At the maximum the icon set above must stay, even though removing is allowed.
                if (count < maximum)
                    r->buttons->setIcon(listIcon(ICON_ACTIVE));
            }
        }
    }
    void afterUserChange()
    {
        int32_t n = rows.size();
        bool bad = (minimum != -1 && n < minimum) || (maximum != 0 && n > maximum);
        // Set before onRowChange(), which looks at the entry and leaves an invalid mark in place.
        setEntry(bad ? LABEL_CHANGED_INVALID : LABEL_CHANGED);
        onRowChange(nullptr);
    }
    void onRowChange(IEvent*)
    {
        // From here on the rows hold the user's changes, so update() must no longer treat them as
        // mere filling.
        rowsAdded = false;
        if (listeners.count() == 0)
            return;
        Reference<MultiView> self(this);
        // The scratch list is built from the blocks, so the views have to write into them before
        // refill() and before listeners read the value.
        commitRowsQuietly();
        refill(source->scratchList());
        listeners.notify();
        if (!entryInvalid())
            setEntry(LABEL_CHANGED);
    }
    // Row views write into their blocks; their own entries are left as they are.
    void commitRowsQuietly()
    {
        for (Row* r = rows.begin(); r != rows.end(); ++r) {
            if (rowListener)
                r->view->removeListener(rowListener);
            bool modified = r->view->isModified();
            r->view->commit();
            (void)modified;
            if (rowListener)
                r->view->addListener(rowListener);
        }
    }
    void setControlsEnabled(bool on)
    {
        for (Row* r = rows.begin(); r != rows.end(); ++r)
            if (r->buttons)
                r->buttons->setEnabled(on);
        if (box)
            box->setEnabled(on);
        if (headerButtons)
            headerButtons->setEnabled(on);
    }
    // Finds the row whose focus widget, combo box edit or buttons sent the event. Returns -1 if
    // there is none; rows without a focus widget are skipped.
    int32_t rowOf(IBase* source)
    {
        for (uint32_t i = 0; i < rows.size(); ++i) {
            Row& r = rows.begin()[i];
            IBase* f = r.focus.get() ? static_cast<IBase*>(r.focus.get()) : nullptr;
            if (!f)
                continue;
            if (source == f)
                return i;
            if (IComboBox* c = castTo<IComboBox>(r.focus.get(), CAST_COMBO_BOX))
                if (c->getEdit() && source == static_cast<IBase*>(c->getEdit()))
                    return i;
            if (source == static_cast<IBase*>(r.buttons.get()))
                return i;
        }
        return -1;
    }
    // Key and button events reach the handlers as different event types, so both are tried; null
    // means neither fits.
    static IBase* sourceOf(IEvent* e)
    {
        if (MsgEvent* m = dynamic_cast<MsgEvent*>(e))
            return m->getSource();
        if (IWidgetEvent* w = dynamic_cast<IWidgetEvent*>(e))
            return w->getSource();
        return nullptr;
    }
    static bool emptyText(IBase* source)
    {
        IWindow* w = castTo<IWindow>(source, CAST_WINDOW);
        return w && w->getText().size() == 0;
    }
    void onRowChar(IEvent* e)
    {
        MsgEvent* m = dynamic_cast<MsgEvent*>(e);
        // 8 is the Backspace character. It removes the row only when the field is empty, so
        // ordinary deleting of text is left alone.
        if (!m || m->getWParam() != 8)
            return;
        int32_t i = rowOf(m->getSource());
        if (i >= 0 && emptyText(m->getSource()))
            userRemove(i);
    }
    void onRowKey(IEvent* e)
    {
        MsgEvent* m = dynamic_cast<MsgEvent*>(e);
        // Shift or Ctrl with Insert or Delete are the clipboard keys of Windows edit controls and
        // must not add or remove rows.
        if (!m || shiftOrCtrl())
            return;
        int32_t i = rowOf(m->getSource());
        if (i < 0)
            return;
        // Delete pressed on the combo box itself removes the row whatever it shows; in an edit,
        // including the one inside a combo box, the text must be empty.
        bool combo = castTo<IComboBox>(m->getSource(), CAST_COMBO_BOX) != nullptr;
        if (m->getWParam() == VK_DELETE && (combo || emptyText(m->getSource())))
            userRemove(i);
        else if (m->getWParam() == VK_INSERT)
            userAdd(i);
    }
    int32_t rowOfButtons(IEvent* e)
    {
        IBase* s = sourceOf(e);
        for (uint32_t i = 0; i < rows.size(); ++i)
            if (rows.begin()[i].buttons &&
                castTo<IBase>(rows.begin()[i].buttons.get(), CAST_WINDOW) == castTo<IBase>(s, CAST_WINDOW))
                return i;
        return -1;
    }
    void onRemoveButton(IEvent* e)
    {
        int32_t i = rowOfButtons(e);
        if (i >= 0)
            userRemove(i);
    }
    void onAddButton(IEvent* e)
    {
        int32_t i = rowOfButtons(e);
        if (i >= 0)
            userAdd(i + 1);
    }
    // Serves both a click on the header box and its add button, and appends at the end.
    void onHeaderClick(IEvent*) { userAdd(rows.size()); }
    void onHeaderChar(IEvent* e)
    {
        MsgEvent* m = dynamic_cast<MsgEvent*>(e);
        if (!m || m->getWParam() == 8)
            return;
        // Adding the row moves the focus into its editor, which is where the typed character is
        // then sent.
        userAdd(0);
        // Typing "a" on the empty list creates a row and posts the "a" again, so the keystroke is
        // not lost. A space only creates the row.
        if (m->getWParam() != ' ')
            if (HWND focus = GetFocus())
                PostMessageA(focus, WM_CHAR, static_cast<WPARAM>(m->getWParam()), 0);
    }
    void onHeaderKey(IEvent* e)
    {
        MsgEvent* m = dynamic_cast<MsgEvent*>(e);
        if (m && m->getWParam() == VK_INSERT)
            userAdd(0);
    }

    // The edited list, not owned. It is read again at each load() and written in commit(), so it
    // must outlive that use.
    void* valuePointer;
    Reference<IArrayAccessor> accessor;
    Reference<IListRowSource> source;
    int32_t minimum;
    int32_t maximum;
    bool autoHide;
    // Optional and not owned. Null means the list always counts as present; 1 means its elements
    // are shown, and 2 lets the header box show the converter's text.
    unsigned char* presence;
    Reference<IConvertor> presenceConvertor;
    Reference<IWindow> header;
    Reference<IWindow> listLabel;
    // A part of the header, held so that the way out can still reach it when the form's
    // window (and with it the header's children) went first.
    Reference<IStaticBox> box;
    Reference<ICompactButtons> headerButtons;
    vector<Row> rows;
    // Owned blocks with the elements as they were at construction; never updated afterwards and
    // freed in the destructor.
    vector<char*> copies;
    // Non-null exactly while this view has listeners, and attached to every row during that time.
    Reference<EventListener> rowListener;
    Reference<EventListener> keyListener, charListener, removeButton, addButton;
    Reference<EventListener> headerClick, headerChar, headerKey;
    ViewListeners listeners;
    bool loading = false;
    bool rowsAdded = false;
    bool hidByAuto = false;
    bool present = false;
};

}  // namespace

// The value and presence pointers are stored as they are and used at later loads and commits, so
// the caller must keep both valid. Pass -1 for no minimum, and 0 as maximum for a list without add
// and remove controls.
IView* multiView(string const& name, void* value, IArrayAccessor* accessor, IListRowSource* rows,
                 int32_t minimum, int32_t maximum, bool autoHide, unsigned char* presence,
                 IConvertor* presenceConvertor)
{
    return new MultiView(name, value, accessor, rows, minimum, maximum, autoHide, presence,
                         presenceConvertor);
}

// Returns -1 for a view of another kind, which keeps it apart from a list with 0 rows.
int32_t multiViewRowCount(IView* view)
{
    MultiView* m = dynamic_cast<MultiView*>(view);
    return m ? static_cast<int32_t>(m->rowCount()) : -1;
}

// Null both for a view of another kind and for an index past the end; the row view is returned
// without an added reference.
IView* multiViewRow(IView* view, uint32_t index)
{
    MultiView* m = dynamic_cast<MultiView*>(view);
    return m ? m->rowView(index) : nullptr;
}

// Follows the same path as the user's own add, so listeners are told and a disabled list stays
// unchanged. Other kinds of view are ignored.
void multiViewAddRow(IView* view, uint32_t index)
{
    if (MultiView* m = dynamic_cast<MultiView*>(view))
        m->userAdd(index);
}

// An index past the end is ignored, as is a disabled list.
void multiViewRemoveRow(IView* view, uint32_t index)
{
    if (MultiView* m = dynamic_cast<MultiView*>(view))
        m->userRemove(index);
}
