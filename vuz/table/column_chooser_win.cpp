/*
 * Lets the user choose a table's visible columns from a pane of check boxes. The constructor
 * builds the whole pane from the table's model, and the boxes then hold the pending choice; the
 * table changes only when OK copies each box's state to its column. OK and Cancel both end in
 * destroying the pane, whose destroy listener tells the table that the chooser is closed.
 * Characters typed on a box or button collect in a short-lived buffer that picks the box to focus.
 * The table and the pane are retained for the chooser's whole life.
 */
#include "vuz/table/column_chooser.h"

#include <windows.h>

#include <algorithm>

#include "vuz/gdi/dpi.h"
#include "vuz/mdi/mdi.h"
#include "vuz/table/table.h"
#include "vuz/toolbar/toolbar.h"
#include "vuz/widget/check_box.h"
#include "vuz/widget/field_pane.h"
#include "vuz/window/notifier.h"
#include "vuz/window/window_event.h"

namespace {

enum { CHOOSER_OK = 1, CHOOSER_CANCEL = 2 };

uint64_t tickCount()
{
    return GetTickCount64();
}

bool blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// How far name and typed text agree, blanks in the name skipped, case ignored.
uint32_t matchLength(const string& name, const string& typed)
{
    // Counts typed characters, not name characters: "Tx Rate" against "txr" gives 3, and against
    // "txz" gives 2. Only the name's blanks are skipped, which is why typed() keeps blanks out of
    // the buffer.
    uint32_t n = 0, t = 0;
    while (n < name.size() && t < typed.size()) {
        if (blank(name[n])) {
            ++n;
            continue;
        }
        if (lower(name[n]) != lower(typed[t]))
            break;
        ++n;
        ++t;
    }
    return t;
}

}  // namespace

ColumnChooser::ColumnChooser(TableWindow* table)
    : table(table), mdiPane(nullptr), buttons(nullptr), lastKey(0), tick(tickCount)
{
    // Paired with the release in the destructor, as is the pane's retain below; the pane pointer
    // thus stays usable after its window is destroyed, and close() can still ask isDestroyed().
    static_cast<ITable*>(table)->retain();
    toggleListener = createListener(this, &ColumnChooser::onToggle);
    buttonListener = createListener(this, &ColumnChooser::onButton);
    charListener = createListener(this, &ColumnChooser::onChar);
    destroyListener = createListener(this, &ColumnChooser::onPaneDestroyed);

    mdiPane = createMDIPane(string("Columns"), nullptr, 0, 0);
    mdiPane->retain();
    IFieldPane* fields = createFieldPane(false);
    int m = emToPixels(0.3f);
    fields->setInsets(Insets(m, m, m, m));
    mdiPane->setCenter(fields);
    buttons = createToolbar(false);
    buttons->setInsets(Insets(0, m, m, m));
    buttons->addTrailingButton(CHOOSER_OK, string("OK"), nullptr, string());
    buttons->addTrailingButton(CHOOSER_CANCEL, string("Cancel"), nullptr, string());
    buttons->setDefaultButton(CHOOSER_OK);
    buttons->setListener(CHOOSER_OK, buttonListener);
    buttons->setListener(CHOOSER_CANCEL, buttonListener);
    mdiPane->setBottom(buttons);

    TableModel& model = table->model();
    // System columns come first in the model and are passed over. The model index is stored with
    // each entry because sorting by name breaks the link between position and column.
    for (uint32_t i = SYS_COLUMNS_CNT; i < model.columnCount(); ++i) {
        TableColumnRecord* c = model.column(i);
        if (!c->renderer || c->name == "Comment")
            continue;
        boxes.push_back(Listed{nullptr, i, c->name});
    }
    // Sorting must come before the boxes are made, since they are inserted in list order. Columns
    // with equal names keep their model order.
    std::stable_sort(boxes.begin(), boxes.end(), [](const Listed& a, const Listed& b) { return a.name < b.name; });
    for (Listed& l : boxes) {
        // Held by the field pane before anything else: a box notifies (and so holds and
        // releases itself) when ticked.
        l.box = dynamic_cast<ICheckBox*>(createCheckBox(l.name));
        fields->insertFullRowAfter(l.box, nullptr);
        l.box->setChecked(model.column(l.column)->visible != 0);
        // Added after the initial tick is set, so filling in the current visibility cannot reach
        // onToggle and colour the box.
        l.box->addListener(toggleListener);
        getWindowNotifier()->addListener(l.box, charListener, WM_CHAR, 0);
    }
    for (int id : {CHOOSER_OK, CHOOSER_CANCEL})
        if (IWindow* b = buttons->getButton(id))
            getWindowNotifier()->addListener(b, charListener, WM_CHAR, 0);
    mdiPane->addDestroyListener(destroyListener);
}

ColumnChooser::~ColumnChooser()
{
    if (mdiPane)
        mdiPane->release();
    static_cast<ITable*>(table)->release();
}

void* ColumnChooser::cast(unsigned id)
{
    if (id == CAST_OBJECT)
        return static_cast<IWindowProducer*>(this);
    // Other ids go to the pane, so a cast on the chooser can yield an interface of a different
    // object.
    return mdiPane ? mdiPane->cast(id) : nullptr;
}

IWindow* ColumnChooser::createWindow()
{
    // Hands out the same pane on each call; nothing is created here.
    return mdiPane;
}

IWindow* ColumnChooser::createWindowFor(void*)
{
    return nullptr;
}

string ColumnChooser::getType()
{
    return string();
}

string ColumnChooser::getSubtype()
{
    return string();
}

uint32_t ColumnChooser::getProducerID()
{
    return 0xFFFFFFFFu;
}

IWindow* ColumnChooser::pane()
{
    return mdiPane;
}

void ColumnChooser::onToggle(IEvent* event)
{
    IWidgetEvent* we = dynamic_cast<IWidgetEvent*>(event);
    IBase* source = we ? we->getSource() : nullptr;
    // Both sides are compared as IBase pointers, as addresses of different base parts of one
    // object may differ. A toggled box turns blue and stays so, even when ticked back to its first
    // state.
    for (Listed& l : boxes)
        if (static_cast<IBase*>(static_cast<ICheckBox*>(l.box)) == source) {
            l.box->setForeground(Color(0, 0, 255));
            l.box->invalidate(false);
        }
}

void ColumnChooser::onButton(IEvent* event)
{
    ToolbarEvent* te = dynamic_cast<ToolbarEvent*>(event);
    if (!te)
        return;
    // Closing makes the table drop its chooser, so this reference keeps the object alive until the
    // method returns.
    Reference<ColumnChooser> self(this);
    // Every listed column is set, changed or not; any other button id only closes.
    if (te->getId() == CHOOSER_OK)
        for (Listed& l : boxes)
            table->showColumn(l.column, l.box->isChecked());
    close();
}

void ColumnChooser::onChar(IEvent* event)
{
    MsgEvent* me = dynamic_cast<MsgEvent*>(event);
    if (me)
        typed(static_cast<char>(me->getWParam()));
}

// The test below goes through unsigned char because characters above 127 may be negative as plain
// char and would be taken for control keys.
void ColumnChooser::typed(char c)
{
    // A blank or a control key is the box's own (Space ticks it).
    if (static_cast<unsigned char>(c) <= ' ')
        return;
    uint64_t now = tick();
    // A gap of exactly 1000 still continues the text: keys at 5000 and 6000 belong together, while
    // one at 6001 would start afresh.
    if (now - lastKey > 1000)
        typedText = string();
    lastKey = now;
    typedText.pushBack(c);
    // The longest match wins, and the strict comparison gives ties to the first name in the list.
    // A mistyped tail still counts by its matching start: "tz" goes to the first name with "t" if
    // none has "tz". With no match at all the focus stays.
    uint32_t best = 0;
    ICheckBox* target = nullptr;
    for (Listed& l : boxes) {
        uint32_t n = matchLength(l.name, typedText);
        if (n > best) {
            best = n;
            target = l.box;
        }
    }
    if (target)
        target->requestFocus();
}

void ColumnChooser::onPaneDestroyed(IEvent*)
{
    Reference<ColumnChooser> self(this);
    table->chooserClosed(this);
}

void ColumnChooser::close()
{
    Reference<ColumnChooser> self(this);
    // Skips a pane that is already destroyed, so a second close does nothing.
    if (mdiPane && !mdiPane->isDestroyed())
        mdiPane->destroy();
}
