// The layout kinds that hold sub-slots (group, deck, grid) and the status kinds flag,
// numflag, status and statusbar: what each binds and packs, what it puts into a form
// and a status area, its flag letters, and the status object fetched with its own
// command at the "autorefresh" period.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "api/container/object_holder.h"
#include "api/message/ids.h"
#include "api/objwin/collapsible_group.h"
#include "api/objwin/object_grid.h"
#include "api/objwin/variant_pane.h"
#include "api/packer/packers.h"
#include "gen/slots/layout_groups.h"
#include "gen/slots/status_area.h"
#include "gen/slots/status_more.h"
#include "gen/slots/structured_kinds.h"
#include "tests/gen/kind_fixture.h"
#include "tests/gen/recorded_form.h"
#include "tests/gen/recording_pane.h"
#include "tests/link/link_fixture.h"
#include "tests/object/script_router.h"
#include "vuz/gdi/flag.h"

#ifndef _WIN32
// The flag letters are drawn by the window code; the host build gets the interface's
// one out-of-line member here so that the test can make letters of its own.
IFlag::~IFlag() {}
#endif

using kinds::Loaded;
using kinds::str;
using nv::keyOf;

namespace {

// Returns an empty list when the message has no SYS_UNSET_KEY array, so callers can check empty(),
// size() or has() without testing hasArray first.
std::vector<uint32_t> unsetKeys(const nv::message& m)
{
    std::vector<uint32_t> out;
    if (m.hasArray(SYS_UNSET_KEY))
        for (uint32_t k : m.getU32ArrayRef(SYS_UNSET_KEY))
            out.push_back(k);
    return out;
}

// A plain membership test: the tests look for keys this way because they do not rely on the order
// in which the unset list is packed.
bool has(const std::vector<uint32_t>& v, uint32_t x)
{
    for (uint32_t y : v)
        if (y == x)
            return true;
    return false;
}

// ---- form parts that behave as the object pane's do -----------------------------------

struct Rows : IFormRows {
    // Each call appends one entry, so placed.size() counts the views placed. The caption follows "
    // | " and is left out when it is empty.
    void placeRows(IView* v, const string& text) override
    {
        placed.push_back(RecordedForm::text(v) + (text.length() ? " | " + std::string(text.c_str()) : ""));
    }
    void relayout() override {}
    void showTab(bool) override {}
    std::vector<std::string> placed;
};

// Remembers the last state the group asked for. The starting values are the opposite of what the
// tests expect (closed and enabled), so a check of open being true or enabled being false can hold
// only after the group has called the setter.
struct Header : IGroupHeader {
    void setOpen(bool o) override { open = o; }
    void setEnabled(bool e) override { enabled = e; }
    void focusNext() override {}
    bool open = false;
    bool enabled = true;
};

// Cells of a grid by column: rows are read back from the column sequence.
struct Grid : ObjectGrid {
    explicit Grid(unsigned n) : columns(n) {}
    // Moves on to the next column as a side effect and returns the number of columns, not the new
    // index. With 2 columns the index runs 0, 1, 0, 1. The count is the divisor, so it must not be
    // zero; the cols:0 case therefore depends on the slot passing 1.
    unsigned nextColumn() override
    {
        column = (column + 1) % columns;
        return columns;
    }
    // Keeps the column in force when the cell arrives. The first cell is expected in column 0,
    // where the index starts, so the column has to be advanced between cells and not before the
    // first one. A return to 0 marks a new row.
    void addView(IView*, const string&) override { cells.push_back(column); }
    // The condition is dropped: a conditional cell takes up its column just as an unconditional
    // one does.
    void addConditionalView(IView* v, ViewCondition*, const string& t) override { addView(v, t); }
    unsigned currentColumn() override { return column; }
    IWindow* createLabel() override { return nullptr; }
    IWindow* createWidget(IWindow*) override { return nullptr; }
    void load() override {}
    void commit() override {}
    bool isModified() override { return false; }
    void enable() override {}
    void disable() override {}
    bool isEnabled() override { return true; }
    bool isVisible() override { return true; }
    bool isValid() override { return true; }
    void errorText(string&, string&) override {}
    unsigned columns;
    unsigned column = 0;
    std::vector<unsigned> cells;
};

// A recorded form whose decks, groups and grids are the real parts (or the test's).
struct PartsForm : RecordedForm {
    // The base is called first so that the deck's row still lands in the recorded lines; its
    // result is ignored and a real VariantPane is returned instead. The member keeps the reference
    // while the caller gets a bare pointer. A second deck would replace the first here, so a test
    // form should hold one.
    VariantPane* addVariant(IView* selector) override
    {
        RecordedForm::addVariant(selector);
        variant = new VariantPane(current, rows.get(), selector);
        return variant.get();
    }
    // The same for a deck that reads its selector from a member of the object's record: it is
    // built on the object and the field instead of an editor view.
    VariantPane* addMemberVariant(IObject* object, const member& field) override
    {
        RecordedForm::addMemberVariant(object, field);
        variant = new VariantPane(current, rows.get(), object, field);
        return variant.get();
    }
    // The expanded pointer goes on to the real group, which is how a click followed by commit()
    // reaches the flag byte in the record. The rows and header are this form's own, so the tests
    // can read what the group did to them.
    CollapsibleGroup* addCollapsibleGroup(const string& title, bool* expanded) override
    {
        RecordedForm::addCollapsibleGroup(title, expanded);
        group = new CollapsibleGroup(nullptr, rows.get(), header.get(), expanded);
        return group.get();
    }
    ObjectGrid* addObjectGrid(const string& name, unsigned columns) override
    {
        RecordedForm::addObjectGrid(name, columns);
        grid = new Grid(columns);
        return grid.get();
    }
    // Rows and header are declared before the parts that are given them. Members are destroyed in
    // reverse order, so the form lets go of its deck, group and grid first.
    Reference<Rows> rows = new Rows;
    Reference<Header> header = new Header;
    Reference<VariantPane> variant;
    Reference<CollapsibleGroup> group;
    Reference<Grid> grid;
};

// A selector editor whose own value the test sets, as the user types into it.
struct SelectorView : IView {
    // Points at the view's own edited value and not at the record. This lets a test hold 2 in the
    // editor while the record still says 1, which is what tells a live deck from a committed one.
    void* value() override { return &edited; }
    void addListener(EventListener* l) override { listeners.push_back(l); }
    // The argument is ignored and the whole list is cleared, which suits a view that serves a
    // single deck.
    void removeListener(EventListener*) override { listeners.clear(); }
    // Stores the value before telling the listeners, since they read it back through value(). The
    // loop runs over a copy of the list, because a listener may add or remove listeners while it
    // handles the event and so change the vector being walked. The event passed is null.
    void type(uint32_t v)
    {
        edited = v;
        for (Reference<EventListener>& l : std::vector<Reference<EventListener>>(listeners))
            l->onEvent(nullptr);
    }
    IWindow* createLabel() override { return nullptr; }
    IWindow* createWidget(IWindow*) override { return nullptr; }
    void load() override {}
    void commit() override {}
    bool isModified() override { return false; }
    void enable() override {}
    void disable() override {}
    bool isEnabled() override { return true; }
    bool isVisible() override { return true; }
    bool isValid() override { return true; }
    void errorText(string&, string&) override {}
    uint32_t edited = 0;
    std::vector<Reference<EventListener>> listeners;
};

// Adds the slots in the type's order, which matters to a live deck: its selector must already have
// a view. Null entries are skipped, a slot with an owner is left for that owner to place, and a
// slot that already has a view is not added twice.
void fill(Loaded& l, IViewHost* form, Views& views, bool readOnly = false)
{
    for (Slot* s : l.t->slots)
        if (s && !s->owner && !views.at((uint32_t)s->index))
            s->addToForm(nullptr, form, l.o, readOnly, views);
}

// ---- group ---------------------------------------------------------------------------

const char kGroup[] =
    "{type:'group', name:'limits', c:[{type:'number', name:'mtu', id:'u1'},"
    "                              {type:'string', name:'note', id:'s2'}]}";

// The group has no id and so no key of its own in the message. Its state has to be worked out from
// the fields on unpacking, and expressed on packing by either sending the fields or listing them
// as unset.
TEST(LayoutGroup, WithoutIdItsFlagIsItsFieldsPresenceAndOffUnsetsThemAll)
{
    Loaded l(kGroup);
    ASSERT_TRUE(l.t && l.o);
    SGroup* g = static_cast<SGroup*>(l.slot("limits"));
    ASSERT_TRUE(g && g->hasBinding());
    // False in this mode and true in the test below, where the fields are packed one by one; here
    // the group handles its fields itself.
    EXPECT_FALSE(g->acceptChildren);

    // None of the fields from the router: switched off.
    nv::message none;
    l.t->packer->unpack(none, l.record());
    EXPECT_EQ(0, g->flagIn(l.record()));
    EXPECT_EQ("", str(g->valueText(l.record())));

    // One of the two fields is enough to switch the flag on. The note is then written straight
    // into the record, yet the group's text is expected to be "1500", the value of mtu alone.
    nv::message some;
    some.setU32(keyOf(1, TAG_U32), 1500);
    l.t->packer->unpack(some, l.record());
    l.at<string>("note") = string("uplink");
    EXPECT_EQ(1, g->flagIn(l.record()));
    EXPECT_EQ(1500u, l.at<uint32_t>("mtu"));
    EXPECT_EQ("1500", str(g->valueText(l.record())));

    // On: every field goes; off: none goes and each is unset at the router.
    nv::message on = l.pack();
    EXPECT_TRUE(on.hasU32(keyOf(1, TAG_U32)));
    EXPECT_TRUE(on.hasItem(keyOf(2, TAG_STRING)));
    EXPECT_TRUE(unsetKeys(on).empty());

    // The slot's offset is where the flag byte lies in the record. Clearing it leaves mtu at 1500
    // and note at "uplink", so their absence from the message comes from the flag and not from
    // their values.
    l.record()[g->offset] = 0;
    nv::message off = l.pack();
    EXPECT_FALSE(off.hasU32(keyOf(1, TAG_U32)));
    EXPECT_FALSE(off.hasItem(keyOf(2, TAG_STRING)));
    std::vector<uint32_t> unset = unsetKeys(off);
    EXPECT_TRUE(has(unset, keyOf(1, TAG_U32)));
    EXPECT_TRUE(has(unset, keyOf(2, TAG_STRING)));
    // What an edit sends carries the unset list.
    nv::message change = nv::changedFields(on, off);
    // The list was absent from the first message and holds two keys in the second, so it counts as
    // a changed field and travels with the edit.
    EXPECT_EQ(2u, unsetKeys(change).size());
}

TEST(LayoutGroup, WithIdOrKeysItsFieldsAreBoundOneByOne)
{
    // With an id the flag is a boolean of its own, packed under key 9. With keys it has no
    // binding, so no such boolean appears. In both cases field a is bound separately.
    struct Case {
        const char* slot;
        bool flagBound;
    } cases[] = {
        {"{type:'group', name:'g', id:'b9', c:[{type:'number', name:'a', id:'u1'}]}", true},
        {"{type:'group', name:'g', keys:['a','nothing'], c:[{type:'number', name:'a', id:'u1'}]}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        Loaded l(c.slot);
        ASSERT_TRUE(l.t && l.o);
        SGroup* g = static_cast<SGroup*>(l.slot("g"));
        ASSERT_TRUE(g);
        EXPECT_EQ(c.flagBound, g->hasBinding());
        EXPECT_TRUE(g->acceptChildren);
        l.at<uint32_t>("a") = 7;
        // The flag is switched off while a holds 7. In the test above this would have kept the
        // field back and unset it; here it must change nothing about a.
        l.record()[g->offset] = 0;
        nv::message m = l.pack();
        // The field is its own: packed whatever the flag says.
        EXPECT_EQ(7u, m.getU32(keyOf(1, TAG_U32), 0));
        EXPECT_EQ(c.flagBound, m.hasBool(keyOf(9, TAG_BOOL)));
        // No unset list either, although the flag is off. For the keys, the first case lists none
        // and the second lists 'a' and 'nothing', of which at most the known one may remain; hence
        // an upper bound of one for both.
        EXPECT_TRUE(unsetKeys(m).empty());
        // An unknown key is dropped.
        EXPECT_LE(g->keySlots.size(), 1u);
    }
}

TEST(LayoutGroup, TheFormsSwitchFollowsTheFlagAndClosingItSendsTheUnsets)
{
    Loaded l(kGroup);
    ASSERT_TRUE(l.t && l.o);
    SGroup* g = static_cast<SGroup*>(l.slot("limits"));
    l.at<uint32_t>("mtu") = 1400;
    // The flag is set by hand because nothing was unpacked to derive it. This state is packed
    // before the form touches the record, as the starting point for the difference taken at the
    // end.
    l.record()[g->offset] = 1;
    nv::message before = l.pack();

    PartsForm form;
    Views views(l.t->slots.size());
    fill(l, &form, views);
    ASSERT_TRUE(form.group);
    EXPECT_EQ("group limits", form.lines.at(0));
    EXPECT_EQ(2u, form.rows->placed.size());  // both fields inside the group
    // load() brings the flag from the record into the group and its header, so it has to come
    // before the checks of the open state and before the click that toggles it.
    form.group->load();
    EXPECT_TRUE(form.group->isExpanded());
    EXPECT_TRUE(form.header->open);

    // The user closes the group and commits: the flag goes off, the fields are unset.
    form.group->headerClicked();
    // The commit must come before the pack below, which reads the record and not the form.
    form.group->commit();
    EXPECT_EQ(0, g->flagIn(l.record()));
    nv::message change = nv::changedFields(before, l.pack());
    EXPECT_TRUE(has(unsetKeys(change), keyOf(1, TAG_U32)));
    EXPECT_TRUE(has(unsetKeys(change), keyOf(2, TAG_STRING)));

    // A read-only form cannot switch it.
    PartsForm readOnly;
    // A second set of views is needed: fill() passes over slots that already have one, so reusing
    // the first set would leave this form without its group.
    Views roViews(l.t->slots.size());
    fill(l, &readOnly, roViews, true);
    EXPECT_FALSE(readOnly.header->enabled);
}

TEST(LayoutGroup, InATableEachFieldIsAColumnShownWhileTheGroupIsOn)
{
    Loaded l(kGroup);
    ASSERT_TRUE(l.t && l.o);
    Reference<RecordingPane> pane(new RecordingPane);
    l.t->addColumns(nullptr, pane.get());
    // With two fields the column name is made of the group's name, a slash and the field's name.
    const RecordingPane::Column* mtu = pane->column("limits/mtu");
    ASSERT_TRUE(mtu) << pane->text();
    EXPECT_TRUE(pane->column("limits/note"));
    l.at<uint32_t>("mtu") = 1500;
    l.record()[l.slot("limits")->offset] = 1;
    EXPECT_EQ("1500", str(mtu->renderer->getText(l.o)));
    // The record still holds 1500. The renderer looks at the flag each time it is asked for text,
    // so the same column goes blank without being rebuilt.
    l.record()[l.slot("limits")->offset] = 0;
    EXPECT_EQ("", str(mtu->renderer->getText(l.o)));

    // One sub-column: the sub-slot's name alone.
    Loaded one("{type:'group', name:'g', c:[{type:'number', name:'a', id:'u1'}]}");
    Reference<RecordingPane> p1(new RecordingPane);
    one.t->addColumns(nullptr, p1.get());
    EXPECT_TRUE(p1->column("a")) << p1->text();
}

// ---- deck ----------------------------------------------------------------------------

const char kDeckSlots[] =
    "{type:'number', name:'kind', id:'u1'},"
    "{type:'deck', name:'by kind', selon:'kind', panes:["
    "   {vals:[1], c:[{type:'number', name:'port', id:'u2'}]},"
    "   {vals:[2,3], c:[{type:'string', name:'host', id:'s3'}]}]}";

TEST(LayoutDeck, OnlyThePaneOfTheSelectorValueIsSent)
{
    Loaded l(kDeckSlots);
    ASSERT_TRUE(l.t && l.o);
    ASSERT_TRUE(l.slot("by kind"));
    // Stays in the record through all the cases, so port is missing from a message because of the
    // selector and not for want of a value. In the same way host is never set here, yet it is
    // packed while its pane is chosen.
    l.at<uint32_t>("port") = 8080;
    // Values 2 and 3 share the second pane and so give the same result. 9 belongs to no pane, so
    // neither field is sent.
    struct Case {
        uint32_t kind;
        bool port, host;
    } cases[] = {{1, true, false}, {2, false, true}, {3, false, true}, {9, false, false}};
    for (const Case& c : cases) {
        l.at<uint32_t>("kind") = c.kind;
        nv::message m = l.pack();
        EXPECT_EQ(c.port, m.hasU32(keyOf(2, TAG_U32))) << c.kind;
        EXPECT_EQ(c.host, m.hasItem(keyOf(3, TAG_STRING))) << c.kind;
    }
    // Pane slots are found by name through the deck.
    SDeck* d = static_cast<SDeck*>(l.slot("by kind"));
    EXPECT_EQ(l.slot("port"), d->findSlot("port"));
}

TEST(LayoutDeck, ABadDeckIsRefusedAndTheRestOfTheTypeIsBuilt)
{
    // Each entry has one fault: a selector that names no slot, a condition that names no slot, and
    // a pane with values but no selector to compare them with.
    const char* bad[] = {
        "{type:'deck', name:'d', selon:'missing', panes:[{vals:[1], c:[{type:'number', name:'p', id:'u2'}]}]}",
        "{type:'deck', name:'d', selon:'kind', panes:[{on:'nocond', c:[{type:'number', name:'p', id:'u2'}]}]}",
        "{type:'deck', name:'d', panes:[{vals:[1], c:[{type:'number', name:'p', id:'u2'}]}]}",
    };
    for (const char* deck : bad) {
        SCOPED_TRACE(deck);
        // The number slot comes first so that the second deck's selector can be found, which
        // leaves the unknown condition as the reason for its refusal.
        Loaded l(std::string("{type:'number', name:'kind', id:'u1'},") + deck);
        ASSERT_TRUE(l.t && l.o);
        EXPECT_TRUE(l.slot("kind"));
        // The pane's own field goes with the refused deck; it is not left behind in the type as a
        // loose slot.
        EXPECT_FALSE(l.slot("d"));
        EXPECT_FALSE(l.slot("p"));
    }
}

TEST(LayoutDeck, LiveFollowsTheEditorAndCommittedTheStoredValue)
{
    // Both modes run through the same steps. They differ in where the selector's value is read:
    // from the editor when live, from the record when committed.
    for (bool committed : {false, true}) {
        SCOPED_TRACE(committed ? "committed" : "live");
        // For the committed run the option is inserted just before the word selon, giving
        // "name:'by kind', oncommitted:1, selon:'kind'".
        std::string slots = kDeckSlots;
        if (committed)
            slots.insert(slots.find("selon"), "oncommitted:1, ");
        Loaded l(slots);
        ASSERT_TRUE(l.t && l.o);
        Slot* kind = l.slot("kind");
        Slot* deck = l.slot("by kind");
        ASSERT_TRUE(kind && deck);
        l.at<uint32_t>("kind") = 1;

        PartsForm form;
        Views views(l.t->slots.size());
        Reference<SelectorView> editor(new SelectorView);
        // Matches the 1 already in the record, so both modes start on the same pane.
        editor->edited = 1;
        // The editor must be registered before the deck is added, because a live deck looks up its
        // selector's view at that moment and is not placed without one.
        views.add(kind, editor.get());
        deck->addToForm(nullptr, &form, l.o, false, views);
        ASSERT_TRUE(form.variant);
        // A position of 0 means that the line begins with this text; what follows the caption is
        // left open.
        EXPECT_EQ(0u, form.lines.at(0).find("row by kind: ")) << form.all();  // its caption
        // Cases are counted by pane, not by value: three values in two panes make two cases.
        // currentCase() is therefore a pane's index, so value 1 gives 0 and values 2 and 3 give 1.
        EXPECT_EQ(2u, form.variant->caseCount());
        form.variant->load();
        EXPECT_EQ(0, form.variant->currentCase());

        // The user picks 2 in the editor: a live deck changes pane at once.
        editor->type(2);
        // The record still holds 1 at this point, so the committed deck stays on case 0 while the
        // live one has moved to case 1.
        EXPECT_EQ(committed ? 0 : 1, form.variant->currentCase());
        // Stored: a committed deck follows the record.
        l.at<uint32_t>("kind") = 2;
        // Writing straight into the record raises no event, so the deck has to be told to look
        // again.
        form.variant->selectorChanged();
        EXPECT_EQ(1, form.variant->currentCase());
        // A value of no pane shows none.
        editor->type(7);
        // The 7 is put into both the editor and the record, so that either mode meets a value
        // without a pane; -1 stands for no case.
        l.at<uint32_t>("kind") = 7;
        form.variant->selectorChanged();
        EXPECT_EQ(-1, form.variant->currentCase());
    }
}

TEST(LayoutDeck, ALiveDeckBeforeItsSelectorIsNotPlaced)
{
    Loaded l(kDeckSlots);
    ASSERT_TRUE(l.t && l.o);
    PartsForm form;
    Views views(l.t->slots.size());
    // The deck is added directly and with empty views. Going through fill() would add the kind
    // slot first and give the deck the selector view it is meant to lack here.
    l.slot("by kind")->addToForm(nullptr, &form, l.o, false, views);
    EXPECT_FALSE(form.variant);
}

TEST(LayoutDeck, APaneUnderAConditionShowsWhileItHolds)
{
    Loaded l("{type:'number', name:'mode', id:'u1'},"
             "{type:'cond', name:'wireless', c:[{on:'mode', pred:{type:'number', value:[5]}}]},"
             "{type:'deck', panes:[{on:'wireless', c:[{type:'string', name:'ssid', id:'s4'}]}]}");
    ASSERT_TRUE(l.t && l.o);
    Slot* ssid = l.slot("ssid");
    ASSERT_TRUE(ssid);
    // The condition holds for mode 5 and fails for 1. The deck has no selector of its own; the
    // pane is chosen by the named condition, and ssid is packed or held back with it.
    l.at<uint32_t>("mode") = 5;
    EXPECT_TRUE(l.pack().hasItem(keyOf(4, TAG_STRING)));
    l.at<uint32_t>("mode") = 1;
    EXPECT_FALSE(l.pack().hasItem(keyOf(4, TAG_STRING)));
}

// ---- grid ----------------------------------------------------------------------------

TEST(LayoutGrid, CellsWrapAfterColsAndColsZeroReadsAsOne)
{
    // cols is the number written in the slot, columns what the slot should report, and cells the
    // column of each of the five fields. With 3 columns the fourth field wraps back to column 0,
    // giving 0, 1, 2, 0, 1.
    struct Case {
        int cols;
        unsigned columns;
        std::vector<unsigned> cells;
    } cases[] = {{2, 2, {0, 1, 0, 1, 0}}, {0, 1, {0, 0, 0, 0, 0}}, {3, 3, {0, 1, 2, 0, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cols);
        std::string slots = "{type:'grid', name:'counters', cols:" + std::to_string(c.cols) + ", c:[";
        // Builds n1 to n5 with ids u1 to u5, separated by commas; the id of the last one is the
        // key looked up at the end.
        for (int i = 1; i <= 5; ++i)
            slots += std::string(i > 1 ? "," : "") + "{type:'number', name:'n" + std::to_string(i) +
                     "', id:'u" + std::to_string(i) + "'}";
        slots += "]}";
        Loaded l(slots);
        ASSERT_TRUE(l.t && l.o);
        SGrid* g = static_cast<SGrid*>(l.slot("counters"));
        ASSERT_TRUE(g);
        EXPECT_EQ(c.columns, g->columns());
        PartsForm form;
        Views views(l.t->slots.size());
        fill(l, &form, views);
        ASSERT_TRUE(form.grid);
        // The form is given the corrected count, so cols:0 is recorded as "grid counters 1".
        EXPECT_EQ("grid counters " + std::to_string(c.columns), form.lines.at(0));
        EXPECT_EQ(c.cells, form.grid->cells);
        // Five cells, (5 + cols - 1) / cols rows: the last one partly filled.
        // Each cell's value is still its own field.
        EXPECT_TRUE(l.pack().hasU32(keyOf(5, TAG_U32)));
    }
}

// ---- flag and numflag ------------------------------------------------------------------

struct Badge : IFlag {
    Badge(char l, const string& t, uint32_t c, int32_t b) : letter(l), text(t), band(b) { colour.value = c; }
    int draw(IDC*, Point const&) override { return 0; }
    string getText() override { return text; }
    Color getColor() override { return colour; }
    char getLetter() override { return letter; }
    string getLabel() override { return text; }
    int getTag() override { return band; }
    char letter;
    string text;
    Color colour;
    int32_t band;
};

// The maker keeps what it makes for the run, as the window code's does.
std::vector<Reference<IFlag>> made;
// Makes a new badge on each call, even for equal arguments. The bare pointer it returns stays
// valid because the list above holds a reference and is not emptied during the run.
IFlag* makeBadge(char letter, const string& text, uint32_t colour, int32_t band)
{
    made.push_back(new Badge(letter, text, colour, band));
    return made.back().get();
}

// Writes the object's flags in the order they are reported. A lit flag gives its letter; one with
// no letter gives a minus and its text, so "S,-other" means that slave is lit and other is not.
std::string badges(DescriptorObject* o)
{
    vector<IFlag*> flags;
    o->flagCount(flags);
    std::string out;
    for (IFlag* f : flags) {
        if (!out.empty())
            out += ",";
        out += f->getLetter() ? std::string(1, f->getLetter()) : "-" + std::string(f->getText().c_str());
    }
    return out;
}

class StatusFlags : public ::testing::Test {
protected:
    // The maker is a program-wide setting, so it is put back to null after each test and does not
    // reach tests that run without this fixture.
    void SetUp() override { setBandFlagMaker(makeBadge); }
    void TearDown() override { setBandFlagMaker(nullptr); }
};

TEST_F(StatusFlags, FlagsOfOneBandExcludeEachOther)
{
    Loaded l("{type:'flag', name:'running', id:'b1', hint:'R', band:3},"
             "{type:'flag', name:'slave', id:'u2', val:4, hint:'S', band:3},"
             "{type:'flag', name:'other', id:'b5', inv:1, hint:'O'}");
    ASSERT_TRUE(l.t && l.o);
    // slave is lit when its field equals 4, and other is inverted, so it is lit when its field is
    // false. In the first row both flags of band 3 are lit and R hides S, while other, which has
    // no band given, is shown beside it.
    struct Case {
        bool running;
        uint32_t slaveField;
        bool otherField;
        const char* shown;
    } cases[] = {
        {true, 4, false, "R,O"},           // the first set one wins its band
        {false, 4, true, "S,-other"},      // the unset badge makes way
        {false, 0, true, "-slave,-other"}, // both clear: the second's grey badge
    };
    for (const Case& c : cases) {
        nv::message m;
        m.setBool(keyOf(1, TAG_BOOL), c.running);
        m.setU32(keyOf(2, TAG_U32), c.slaveField);
        m.setBool(keyOf(5, TAG_BOOL), c.otherField);
        l.t->packer->unpack(m, l.record());
        EXPECT_EQ(c.shown, badges(l.o));
    }
    // Read-only: never sent back.
    EXPECT_FALSE(l.pack().hasBool(keyOf(1, TAG_BOOL)));
}

TEST(StatusKinds, AnInactiveObjectsFormCountsAsEdited)
{
    Loaded l("{type:'active'},{type:'number', name:'mtu', id:'u1'}");
    ASSERT_TRUE(l.t && l.o);
    // The view is created once and kept through the unpacking below, so isModified() must read the
    // record on each call and not remember the state at creation.
    Reference<IView> v(l.slot("active")->createView(nullptr, l.o, false));
    ASSERT_TRUE(v);
    EXPECT_EQ(nullptr, v->createLabel());
    EXPECT_EQ(nullptr, v->createWidget(nullptr));
    EXPECT_FALSE(v->isModified());  // new objects start active
    // As the router reports it (the inverted disabled flag).
    for (bool disabled : {true, false}) {
        nv::message m;
        // The message carries the disabled flag while the slot holds its opposite: true here makes
        // the object inactive, which the view reports as modified. Going back to false must clear
        // that again.
        m.setBool(keyOf(STD_DISABLED, TAG_BOOL), disabled);
        l.t->packer->unpack(m, l.record());
        EXPECT_EQ(disabled, v->isModified()) << disabled;
    }
}

TEST_F(StatusFlags, ANumflagShowsTheEntryOfItsValue)
{
    // A list is indexed from 0, so value 1 picks the second entry; a map is looked up by its
    // written key, so 9 picks '9'. Value 4 has no entry: without a band nothing is shown, with
    // band 2 a badge without letter or text appears as "-".
    struct Case {
        const char* slot;
        uint32_t value;
        const char* shown;
    } cases[] = {
        {"{type:'numflag', name:'state', id:'u1', c:[['idle','I'],['busy','B']]}", 1, "B"},
        {"{type:'numflag', name:'state', id:'u1', c:{'5':['idle','I'],'9':['busy','B']}}", 9, "B"},
        {"{type:'numflag', name:'state', id:'u1', c:[['idle','I']]}", 4, ""},  // band 0: nothing
        {"{type:'numflag', name:'state', id:'u1', band:2, c:[['idle','I']]}", 4, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        Loaded l(c.slot);
        ASSERT_TRUE(l.t && l.o);
        nv::message m;
        m.setU32(keyOf(1, TAG_U32), c.value);
        l.t->packer->unpack(m, l.record());
        EXPECT_EQ(c.shown, badges(l.o));
    }
    // The default is taken as it stands, though the list has no entry for 9.
    Loaded def("{type:'numflag', name:'state', id:'u1', def:9, c:[['a','A']]}");
    ASSERT_TRUE(def.t && def.o);
    EXPECT_EQ(9u, def.at<uint32_t>("state"));
}

// ---- statusbar and an enumeration with selector ----------------------------------------

struct Area : IFormStatusArea {
    // Formats the value at the moment it is added, so a test must fill the record before the form.
    // A field without a convertor is recorded as "?"; the width is written after "w".
    void addField(void* value, IConvertor* c, bool optional, int width) override
    {
        fields.push_back(std::string(c ? c->format(value).c_str() : "?") + (optional ? " opt" : "") + " w" +
                         std::to_string(width));
    }
    void addView(const string& name, IView* view, const string& text) override
    {
        fields.push_back("view " + std::string(name.c_str()) + " " + RecordedForm::text(view) + " | " +
                         text.c_str());
    }
    std::vector<std::string> fields;
};

Reference<Area> area;
// Gives the same area whichever form asks. The finder receives just the host, so the area is kept
// in a variable outside the fixture.
IFormStatusArea* findArea(IViewHost*)
{
    return area.get();
}

class StatusArea : public ::testing::Test {
protected:
    void SetUp() override
    {
        area = new Area;
        setStatusAreaFinder(findArea);
    }
    // The finder is removed before the area is released, so no lookup can return an area that is
    // gone.
    void TearDown() override
    {
        setStatusAreaFinder(nullptr);
        area = nullptr;
    }
};

TEST_F(StatusArea, StatusbarFieldsCarryTitleAndPostfix)
{
    // Leaving out the title takes 3 off each width, from 11 to 8 and from 8 to 5. The postfix adds
    // 3, as the difference between rx and tx shows in both rows.
    struct Case {
        const char* extra;
        std::vector<std::string> fields;
    } cases[] = {
        {"", {"rx: 12 ms w11", "tx: 7 w8"}},
        {"withouttitle:1, ", {"12 ms w8", "7 w5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        // Both cases share the area made in SetUp, so the first one's fields have to go before the
        // second is compared.
        area->fields.clear();
        Loaded l(std::string("{type:'statusbar', ") + c.extra +
                 "c:[{type:'number', name:'rx', id:'u1', postfix:'ms'}, {type:'number', name:'tx', id:'u2'}]}");
        ASSERT_TRUE(l.t && l.o);
        EXPECT_TRUE(l.slot("statusbar"));
        l.at<uint32_t>("rx") = 12;
        l.at<uint32_t>("tx") = 7;
        RecordedForm form;
        Views views(l.t->slots.size());
        fill(l, &form, views);
        EXPECT_EQ(c.fields, area->fields);
        EXPECT_TRUE(form.lines.empty()) << form.all();
        // The fields are read-only: shown, never sent.
        EXPECT_FALSE(l.pack().hasU32(keyOf(1, TAG_U32)));
    }
}

TEST_F(StatusArea, WithoutAStatusAreaNothingIsAdded)
{
    // Takes away the finder that SetUp installed. The area itself is kept, so the checks below can
    // show that nothing reached it.
    setStatusAreaFinder(nullptr);
    Loaded l("{type:'statusbar', c:[{type:'number', name:'rx', id:'u1'}]}");
    ASSERT_TRUE(l.t && l.o);
    RecordedForm form;
    Views views(l.t->slots.size());
#ifndef _WIN32
    // The program's log is its standard output on the host.
    testing::internal::CaptureStdout();
    fill(l, &form, views);
    std::string out = testing::internal::GetCapturedStdout();
    // The lack of an area is reported in the log and the run goes on, which is why the test can
    // still check the form afterwards.
    EXPECT_NE(std::string::npos, out.find("ASSERT in gen/slots:10196")) << out;
#else
    fill(l, &form, views);
#endif
    EXPECT_TRUE(area->fields.empty());
    EXPECT_TRUE(form.lines.empty());
}

TEST_F(StatusArea, AnEnumerationWithSelectorGoesToTheStatusArea)
{
    Loaded one("{type:'enm', name:'mode', id:'u1', selector:1, postfix:'now', values:{type:'static', map:['ap']}}");
    ASSERT_TRUE(one.t && one.o);
    RecordedForm form;
    Views views(one.t->slots.size());
    fill(one, &form, views);
    ASSERT_EQ(1u, area->fields.size());
    // Compared as a beginning, because the recorded field goes on with its width after the text.
    EXPECT_EQ(0u, area->fields[0].find("ap now")) << area->fields[0];
    // The slot still enters a view although it made no form row, so other slots can find it
    // through the views.
    EXPECT_TRUE(views.at((uint32_t)one.slot("mode")->index));

    area->fields.clear();
    // With a second value there is something to choose, so the area receives an editing view in
    // place of the plain text field used for the single value.
    Loaded two(
        "{type:'enm', name:'mode', id:'u1', selector:1, values:{type:'static', map:['ap','station']}}");
    ASSERT_TRUE(two.t && two.o);
    RecordedForm form2;
    Views views2(two.t->slots.size());
    fill(two, &form2, views2);
    ASSERT_EQ(1u, area->fields.size());
    EXPECT_EQ(0u, area->fields[0].find("view mode ")) << area->fields[0];

    // Without a status area: a form row as any enumeration.
    setStatusAreaFinder(nullptr);
    RecordedForm form3;
    // Fresh views again: the slot has one in views2 and fill() would skip it.
    Views views3(two.t->slots.size());
    fill(two, &form3, views3);
    EXPECT_EQ(1u, form3.lines.size()) << form3.all();
}

// ---- status ----------------------------------------------------------------------------

class StatusObject : public LinkTest {
protected:
    // The base fixture comes first, then the scripted router takes the proxy's place in the
    // looper, so requests are recorded and answered by the test. TearDown goes in the reverse
    // order.
    void SetUp() override
    {
        LinkTest::SetUp();
        router = new ScriptRouter;
        getLooper()->setProxy(router);
    }
    void TearDown() override
    {
        router = nullptr;
        LinkTest::TearDown();
    }
    Reference<ScriptRouter> router;
};

// Keeps a holder polling, as the form's views do.
struct Watch : EventListener {
    void onEvent(IEvent*) override { ++changes; }
    int changes = 0;
};

TEST_F(StatusObject, TheFormsHolderFetchesWithCmdEveryAutorefresh)
{
    // Two periods show that the interval is taken from the slot and is not a fixed one.
    for (uint32_t period : {2000u, 500u}) {
        SCOPED_TRACE(period);
        // The router lives through both rounds, so the earlier requests are cleared for the counts
        // to start from zero.
        router->received.clear();
        // The command is written into the slot in decimal, 0x10042 as 65602, and later looked up
        // by the same number.
        std::string slot = "{type:'status', name:'st', cmd:" + std::to_string(0x10042) + ", autorefresh:" +
                           std::to_string(period) + ", c:[{type:'number', name:'load', id:'u7'}]}";
        Loaded l(slot);
        ASSERT_TRUE(l.t && l.o);
        SStatus* st = static_cast<SStatus*>(l.slot("st"));
        ASSERT_TRUE(st);
        RecordedForm form;
        Views views(l.t->slots.size());
        fill(l, &form, views);
        IObject* sub = st->statusObject(l.record());
        // The owner is the holder that fetches the status object; the polling below is driven
        // through it.
        ASSERT_TRUE(sub && sub->getOwner());
        // The status type's rows go to the status object, read-only.
        EXPECT_NE(std::string::npos, form.all().find("load")) << form.all();

        ASSERT_EQ(1u, router->count(0x10042));  // fetched at once
        nv::message r;
        r.setU32(keyOf(7, TAG_U32), 31);
        // The answer is matched to the last request with this command. Its key 7 is the id of the
        // load slot, so the 31 shows up in the status object's record and not in that of the main
        // object.
        router->reply(router->last(0x10042), r);
        Slot* load = st->statusType->slot("load");
        ASSERT_TRUE(load);
        EXPECT_EQ("31", str(load->valueText(sub->record())));

        Reference<Watch> watch(new Watch);
        // Registered before the clock moves, so that the holder has a listener when the period
        // runs out.
        sub->getOwner()->addObjectListener(sub, watch);
        // Stops one unit short of the period, 1999 of 2000, where no second request may have gone
        // out; the next single step completes it.
        advanceFakeTime(period - 1);
        EXPECT_EQ(1u, router->count(0x10042));
        advanceFakeTime(1);
        EXPECT_EQ(2u, router->count(0x10042));
        // Unregistered before the objects of this round go out of scope, as the next round starts
        // with a holder and a listener of its own.
        sub->getOwner()->removeObjectListener(sub, watch);
    }
}

TEST_F(StatusObject, WithCmdgetallEachObjectsStatusComesFromTheStatusList)
{
    Loaded l("{type:'status', name:'st', cmdgetall:" + std::to_string(0x10043) + ", autorefresh:0, path:[5,1],"
             " c:[{type:'number', name:'load', id:'u7'}]}");
    ASSERT_TRUE(l.t && l.o);
    SStatus* st = static_cast<SStatus*>(l.slot("st"));
    ASSERT_TRUE(st);
    // A new object (no id) has a status object of its own.
    IObject* fresh = st->statusObject(l.record());
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(fresh->hasID());

    Reference<DescriptorObject> other(l.t->createObject());
    // The id has to be set before the status is asked for, since it is what finds the entry in the
    // status list.
    other->setID(12);
    IObject* listed = st->statusObject(other->record());
    ASSERT_TRUE(listed);
    EXPECT_EQ(12u, listed->getID());
    EXPECT_EQ(listed, st->statusObject(other->record()));  // kept
    // Taken from the status list and, without "autorefresh", fetched once by its id at
    // the status path.
    ASSERT_EQ(1u, router->count(CMD_GETOBJ));
    // Just one request was counted after two objects had asked for their status, so the one
    // without an id caused no fetch by id.
    nv::message q = router->last(CMD_GETOBJ);
    EXPECT_EQ(12u, q.getU32(keyOf(STD_ID, TAG_U32), 0));
    std::vector<unsigned> to = path(q, linkid::kTo);
    // Guards the next line, which steps back two places from the end of the path.
    ASSERT_LE(2u, to.size());
    // The end of the address is compared with the slot's path [5,1]; whatever comes before it
    // depends on the link and is left open.
    EXPECT_EQ(std::vector<unsigned>({5, 1}), std::vector<unsigned>(to.end() - 2, to.end()));
    nv::message r;
    r.setU32(keyOf(7, TAG_U32), 44);
    router->reply(q, r);
    Slot* load = st->statusType->slot("load");
    ASSERT_TRUE(load);
    EXPECT_EQ("44", str(load->valueText(listed->record())));

    // In a table the status list is the second source of the status columns.
    struct SourcePane : RecordingPane {
        // Counts the additional sources and ignores which they are; the columns are still recorded
        // by the base pane.
        void addSource(IBase*) override { ++sources; }
        unsigned sources = 0;
    };
    Reference<SourcePane> pane(new SourcePane);
    l.t->addColumns(nullptr, pane.get());
    EXPECT_EQ(1u, pane->sources);
    EXPECT_TRUE(pane->column("load")) << pane->text();
}

}  // namespace
