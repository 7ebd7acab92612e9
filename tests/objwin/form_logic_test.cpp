// What object forms decide without a window: conditions over term views (terms,
// alternatives, targets), the variant pane's choice of case, the collapsible group's
// opening and its reset on commit, status fields, and the object window's buttons,
// OK and Apply, removal and copy decisions over a map fed by a scripted router.
#include <gtest/gtest.h>

#include <vector>

#include "api/comment/comment.h"
#include "api/container/ordered_map.h"
#include "api/objwin/collapsible_group.h"
#include "api/objwin/status_field_view.h"
#include "api/objwin/variant_pane.h"
#include "api/objwin/view_condition.h"
#include "api/objwin/window_logic.h"
#include "tests/link/link_fixture.h"
#include "tests/object/table_router.h"
#include "tests/object/test_objects.h"
#include "tests/view/fake_view.h"
#include "vuz/convertor/number.h"

namespace {

using nv::keyOf;

// A view with a u32 value the test changes as a user would type it.
class ValueView : public FakeView {
public:
    explicit ValueView(const char* tag, uint32_t v = 0) : FakeView(tag), v(v) {}
    // Returns the address of the stored number, so a predicate reads whatever set() wrote last.
    // Null stands for a view that has no value to test.
    void* value() override { return hasValue ? &v : nullptr; }
    void addListener(EventListener* l) override { listeners.add(l); }
    void removeListener(EventListener* l) override { listeners.remove(l); }
    // Stores the number and notifies even when it is unchanged. Tests rely on this to force
    // another evaluation after flipping hasValue or disabling a view, since neither of those goes
    // through set().
    void set(uint32_t x)
    {
        v = x;
        listeners.notify();
    }
    uint32_t v;
    bool hasValue = true;
    ViewListeners listeners;
};

// Dereferences its argument without a null check, so it can serve only where a view without a
// value is settled before the predicate is called.
struct Equals : Predicate {
    explicit Equals(uint32_t want) : want(want) {}
    bool evaluate(void* a) override { return *static_cast<uint32_t*>(a) == want; }
    uint32_t want;
};

// Stands in for both layout interfaces at once. relayoutForm() and relayout() share one counter,
// so a test reads relayouts whichever interface the tested class was given. placed holds plain
// pointers and keeps no view alive.
struct Layout : IFormLayout, IFormRows {
    void relayoutForm() override { ++relayouts; }
    void placeRows(IView* v, const string&) override { placed.push_back(v); }
    void relayout() override { ++relayouts; }
    void showTab(bool shown) override { tabShown.push_back(shown); }
    int relayouts = 0;
    std::vector<IView*> placed;
    std::vector<bool> tabShown;
};

// Starts with kind 1 and mode 2, which satisfy both terms, then changes one thing at a time. Terms
// of one condition must all hold, while an alternative is a second way to reach true.
TEST(ViewConditionTest, TargetsFollowTheTermsAsTheUserTypes)
{
    Reference<Layout> layout(new Layout);
    Equals isOne(1), isTwo(2), isNine(9);
    Reference<ValueView> kind(new ValueView("kind", 1)), mode(new ValueView("mode", 2));
    Reference<FakeView> early(new FakeView("early")), late(new FakeView("late"));

    // The first argument chooses what a false state does to the targets: true hides them, false,
    // as in the next test, disables them.
    Reference<ViewCondition> hide(new ViewCondition(true, layout));
    hide->addTarget(early);
    hide->addTerm(kind, &isOne);
    hide->addTerm(mode, &isTwo);
    EXPECT_TRUE(hide->state());
    EXPECT_TRUE(early->isVisible());

    kind->set(3);  // one term fails: hidden, laid out again
    EXPECT_FALSE(hide->state());
    EXPECT_FALSE(early->isVisible());
    // Exactly one layout so far: adding the target and the terms while the state stayed true asked
    // for none.
    EXPECT_EQ(1, layout->relayouts);
    hide->addTarget(late);  // arrives while false: hidden at once
    EXPECT_FALSE(late->isVisible());
    kind->set(4);  // still false: nothing happens
    EXPECT_EQ(1, layout->relayouts);
    EXPECT_EQ(0, early->showCount);

    // The alternative's terms suffice on their own.
    ViewCondition* alt = hide->alternative();
    // Asking again gives the same alternative, so terms added through either pointer land in one
    // set.
    EXPECT_EQ(alt, hide->alternative());
    alt->addTerm(kind, &isNine);
    // With kind at 9 the main terms fail, as isOne wants 1, and the alternative's single term
    // holds. Both targets come back, including the one that was added while the state was false.
    kind->set(9);
    EXPECT_TRUE(hide->state());
    EXPECT_TRUE(early->isVisible());
    EXPECT_TRUE(late->isVisible());

    // A term view without a value holds; a disabled one never does.
    kind->hasValue = false;
    // Changing hasValue notifies nobody, so set() is what triggers the evaluation. The number 0
    // matches neither 1 nor 9, so a true state can come only from the missing value.
    kind->set(0);
    EXPECT_TRUE(hide->state());
    kind->hasValue = true;
    kind->set(1);
    mode->disable();
    // mode already held 2; setting it again just runs the listeners. Both numbers now match their
    // terms, kind 1 and mode 2, so the false state is due to mode being disabled.
    mode->set(2);
    EXPECT_FALSE(hide->state());
    EXPECT_FALSE(early->isVisible());
    // kind was a term of the condition and of its alternative, so a count of zero shows that
    // detaching covers both.
    hide->detach();
    EXPECT_EQ(0u, kind->listeners.count());
    EXPECT_EQ(0u, mode->listeners.count());
}

// Kind starts at 0 while the term wants 1, so the target is disabled as soon as it is added. It
// stays visible and takes the same room, which is why no layout is requested in either direction.
TEST(ViewConditionTest, DisableModeEnablesAndDisablesWithoutLayout)
{
    Reference<Layout> layout(new Layout);
    Equals isOne(1);
    Reference<ValueView> kind(new ValueView("kind", 0));
    Reference<FakeView> target(new FakeView("target"));
    Reference<ViewCondition> c(new ViewCondition(false, layout));
    c->addTerm(kind, &isOne);
    c->addTarget(target);
    EXPECT_FALSE(target->isEnabled());
    EXPECT_TRUE(target->isVisible());
    kind->set(1);
    EXPECT_TRUE(target->isEnabled());
    EXPECT_EQ(0, layout->relayouts);
}

// Accepts numbers strictly above the limit: 100 is refused, 101 accepted. The null check covers a
// selector without a value, and the second argument is the context pointer, passed as null here.
bool above100(const uint32_t* v, void*)
{
    return v && *v > 100;
}

// The pane is constructed from rows, object and selector, so those must stay declared before it.
// The three views start without an owner: build() hands them to the pane, and a test that skips
// build() has to delete them itself.
struct VariantFixture : ::testing::Test {
    Reference<Layout> rows{new Layout};
    Reference<Item> object{new Item};
    Reference<ValueView> selector{new ValueView("type", 1)};
    Reference<VariantPane> pane{new VariantPane(object, rows, selector)};
    FakeView* a = new FakeView("a");
    FakeView* b = new FakeView("b");
    FakeView* c = new FakeView("c");
    // A view joins the case added last, so the order of calls matters. The result is case 0 for 1
    // and 2 with view a, case 1 for 3 with view b, and case 2 for numbers above 100 with view c.
    void build()
    {
        pane->addValueCase({1, 2});
        pane->addView(a, string());
        pane->addValueCase({3});
        pane->addView(b, string());
        pane->addFunctionCase(&above100, nullptr);
        pane->addView(c, string());
    }
};

TEST_F(VariantFixture, TheSelectorChoosesTheCaseShown)
{
    build();
    EXPECT_EQ(3u, rows->placed.size());
    EXPECT_EQ(0, pane->currentCase());  // the first case before any evaluation
    EXPECT_TRUE(a->isVisible());
    EXPECT_FALSE(b->isVisible());
    EXPECT_FALSE(c->isVisible());

    selector->set(3);
    EXPECT_EQ(1, pane->currentCase());
    EXPECT_FALSE(a->isVisible());
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(1, rows->relayouts);
    selector->set(3);  // the same case: nothing changes on screen
    EXPECT_EQ(1, rows->relayouts);

    // 500 is in neither value list, so the function case takes it.
    selector->set(500);
    EXPECT_EQ(2, pane->currentCase());
    EXPECT_TRUE(c->isVisible());

    // No case accepts: every case's views hidden.
    selector->set(50);
    EXPECT_EQ(-1, pane->currentCase());
    EXPECT_FALSE(a->isVisible() || b->isVisible() || c->isVisible());
    EXPECT_TRUE(pane->isValid());  // nothing to check

    // Only the current case is checked and committed.
    selector->set(2);
    b->valid = false;
    EXPECT_TRUE(pane->isValid());
    a->valid = false;
    EXPECT_FALSE(pane->isValid());
    string caption, text;
    // The caption comes from the invalid view of the current case, a, although b is still invalid
    // as well.
    pane->errorText(caption, text);
    EXPECT_EQ(string("Wrong a"), caption);
    a->valid = true;
    pane->commit();
    EXPECT_EQ(1, a->commits);
    EXPECT_EQ(0, b->commits);
    a->modified = true;
    EXPECT_TRUE(pane->isModified());
}

TEST_F(VariantFixture, ViewsOfAnotherObjectGoWithTheirCase)
{
    build();
    Reference<Item> other(new Item);
    // Swaps in another object for the views added from here on and returns the one it replaces, so
    // a caller can put that one back.
    EXPECT_EQ(static_cast<IObject*>(object.get()), pane->setObject(other));
    FakeView* d = new FakeView("d");
    pane->addView(d, string());  // another object's view in the last case
    EXPECT_FALSE(d->isVisible());
    // d joined the function case next to c, so 500 reveals it. From here it takes part in
    // validity, commit and load like the case's own views, though it edits a different object.
    selector->set(500);
    EXPECT_TRUE(d->isVisible());
    d->valid = false;
    EXPECT_FALSE(pane->isValid());
    d->valid = true;
    pane->commit();
    EXPECT_EQ(1, d->commits);
    EXPECT_EQ(1, c->commits);
    pane->load();
    EXPECT_EQ(1, d->loads);
    selector->set(1);
    EXPECT_FALSE(d->isVisible());
}

TEST_F(VariantFixture, ATabVariantShowsItsTabOnlyWhileACaseMatches)
{
    // Set before build(), so the views are left alone from the moment they are added: b stays
    // visible below although the selector's 1 belongs to case 0.
    pane->setInTab(true);
    build();
    EXPECT_TRUE(b->isVisible());  // views in a tab stay as they are
    // 50 matches no case, so the tab is hidden; 3 then brings it back. Going from 3 to 1 moves
    // between two matching cases, so the tab gets no further call and the record stays at two
    // entries.
    selector->set(50);
    EXPECT_EQ(std::vector<bool>{false}, rows->tabShown);
    selector->set(3);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ((std::vector<bool>{false, true}), rows->tabShown);
    selector->set(1);
    EXPECT_EQ(2u, rows->tabShown.size());
}

TEST_F(VariantFixture, AViewWithoutACaseIsRefused)
{
    // Held by a Reference because the pane refuses the view and so does not become its owner.
    Reference<FakeView> lone(new FakeView("lone"));
    pane->addView(lone, string());
    EXPECT_TRUE(rows->placed.empty());
    EXPECT_EQ(-1, pane->currentCase());
    // build() was not called, so the pane never received the fixture's views and they are released
    // here.
    delete a, delete b, delete c;
}

// A default-value pair of the group: a number that is unset at 0 and defaults to 7.
struct GroupFixture : ::testing::Test {
    Reference<Layout> rows{new Layout};
    Reference<Item> object{new Item};
    Reference<ViewGroup> form{createViewGroup(object, nullptr)};
    struct Header : IGroupHeader {
        void setOpen(bool o) override { open = o; }
        void setEnabled(bool e) override { enabled = e; }
        void focusNext() override { ++focusMoves; }
        bool open = true, enabled = true;
        int focusMoves = 0;
    };
    // Zero counts as unset, while the default is 7. Keeping the two apart lets a test tell a value
    // reset by the group from one that was left alone. parse() does nothing, as the tests write
    // the number directly.
    struct Number : IConvertor {
        string format(const void* v) override { return string(std::to_string(*(const uint32_t*)v).c_str()); }
        void parse(void*, const string&) override {}
        bool check(const string&) override { return true; }
        bool isSet(const void* v) override { return *(const uint32_t*)v != 0; }
        void setDefault(void* v) override { *(uint32_t*)v = 7; }
        string describe() override { return string("number"); }
        IEventSource* changeSource() override { return nullptr; }
        bool less(const void*, const void*) override { return false; }
    };
    Reference<Header> header{new Header};
    uint32_t number = 0;
    unsigned char present = 0;
    // The group reaches the presence byte through this one cast; other ids give null. A nonzero
    // byte opens the group on load, and committing a closed group clears it.
    struct PresenceView : FakeView {
        explicit PresenceView(unsigned char* p) : FakeView("presence"), p(p) {}
        void* cast(unsigned id) override { return id == CAST_VIEW_211 ? p : nullptr; }
        unsigned char* p;
    };
};

TEST_F(GroupFixture, AClosedGroupCommitsItsDefaults)
{
    Reference<CollapsibleGroup> g(new CollapsibleGroup(form, rows, header, nullptr));
    // The group joins the form before its content does, and views added to the group are
    // registered with the form too.
    form->add(nullptr, g);
    FakeView* inner = new FakeView("inner");
    g->addView(inner, string());
    g->addView(new PresenceView(&present), string());
    g->addValue(new Number, &number);
    EXPECT_FALSE(inner->isVisible());
    EXPECT_FALSE(inner->isEnabled());
    // The header starts with open set to true, so false here proves that the group told it to
    // close.
    EXPECT_FALSE(header->open);
    // The group itself and its two views make three entries; the convertor and number pair adds
    // none.
    EXPECT_EQ(3u, form->size());

    form->loadAll();  // nothing set: stays closed
    EXPECT_FALSE(g->isExpanded());
    // Changed after the load, so the group does not get a chance to open for them. The commit then
    // turns 5 into the default 7 and clears the presence byte.
    number = 5;
    present = 1;
    form->commitAll();  // closed: the values go back to their defaults
    EXPECT_EQ(7u, number);
    EXPECT_EQ(0, present);

    // The user opens it: shown, enabled, counted as an edit until committed.
    g->headerClicked();
    EXPECT_TRUE(g->isExpanded());
    EXPECT_TRUE(header->open);
    EXPECT_TRUE(inner->isVisible() && inner->isEnabled());
    EXPECT_TRUE(form->anyModified());
    EXPECT_EQ(1, header->focusMoves);
    // The same 5 that a closed group turned into 7 survives now that the group is open, and the
    // commit also ends the modified state.
    number = 5;
    form->commitAll();
    EXPECT_EQ(5u, number);
    EXPECT_FALSE(g->isModified());
}

TEST_F(GroupFixture, ItOpensOnLoadWhenItsValuesAreSetWithoutCountingAsAnEdit)
{
    struct Case {
        bool useFlag, flag;
        uint32_t number;
        unsigned char present;
        bool opens;
    };
    // Columns are useFlag, flag, number, present and the expected state. Without a flag, either a
    // set number or a present byte opens the group. With one, the flag alone decides: the fourth
    // row stays closed despite number 3 and present 1, and the fifth opens with nothing set.
    const Case cases[] = {
        {false, false, 0, 0, false}, {false, false, 3, 0, true}, {false, false, 0, 1, true},
        {true, false, 3, 1, false},  {true, true, 0, 0, true},
    };
    for (const Case& c : cases) {
        Reference<ViewGroup> group(createViewGroup(object, nullptr));
        Reference<Header> h(new Header);
        // A local copy, because the group keeps a pointer to the flag and the table is const.
        bool flag = c.flag;
        Reference<CollapsibleGroup> g(new CollapsibleGroup(group, rows, h, c.useFlag ? &flag : nullptr));
        number = c.number;
        present = c.present;
        g->addView(new PresenceView(&present), string());
        g->addValue(new Number, &number);
        g->load();
        SCOPED_TRACE(::testing::Message() << "flag " << c.useFlag << c.flag << " number " << c.number);
        EXPECT_EQ(c.opens, g->isExpanded());
        EXPECT_FALSE(g->isModified());
        // The commit leaves the flag equal to the open state: false for the fourth row, true for
        // the fifth.
        g->commit();
        if (c.useFlag) {
            EXPECT_EQ(c.opens, flag);
        }
    }
}

// Both views write to the same sink, so each check must come right after the load or update it is
// about. For the same zero, the hiding view writes an empty text and the other one writes what the
// convertor makes of it.
TEST(StatusFieldViewTest, HideWhenUnsetShowsAnEmptyText)
{
    struct Sink : IStatusText {
        void setText(const string& t) override { text = t; }
        string text = string("old");
    };
    Reference<Sink> sink(new Sink);
    uint32_t value = 0;
    Reference<IConvertor> number(numberConvertor(10, 1, 100, 0, 0));
    Reference<StatusFieldView> shown(new StatusFieldView(sink, &value, number, false));
    Reference<StatusFieldView> hidden(new StatusFieldView(sink, &value, number, true));
    value = 42;
    hidden->load();
    EXPECT_EQ(string("42"), sink->text);
    value = 0;
    hidden->update();
    EXPECT_EQ(string(), sink->text);
    shown->load();
    EXPECT_EQ(number->format(&value), sink->text);
}

// ---- the object window's decisions over a map fed by a scripted router --------------

const uint32_t kPath[] = {20, 11, 0xFFFFFFFF};

class WindowLogicTest : public LinkTest {
protected:
    // The base class sets up first and tears down last, so the looper is there when the proxy is
    // installed. Rows 1 and 2 are ordinary; row 3 carries the dynamic flag, which makes its object
    // read-only.
    void SetUp() override
    {
        LinkTest::SetUp();
        router = new TableRouter;
        getLooper()->setProxy(router);
        router->putRow(1, itemRow("one", 1));
        router->putRow(2, itemRow("two", 2));
        nv::message fixed = itemRow("dynamic", 3);
        fixed.setBool(keyOf(kItemDynamic, TAG_BOOL), true);
        router->putRow(3, fixed);
    }
    void TearDown() override
    {
        // A test that works without the fixture's map leaves it null. Otherwise the map is closed
        // while the router still exists.
        if (map)
            map->close();
        map = nullptr;
        router = nullptr;
        LinkTest::TearDown();
    }
    void open()
    {
        map = createObjectMap(&Item::create, kPath, true, 0);
        map->activate(true);
        // The router queues its answers, so the rows reach the map only with this flush;
        // findObject() has nothing to find before it.
        router->flush();
    }
    Reference<TableRouter> router;
    Reference<ObjectMap> map;
};

TEST_F(WindowLogicTest, ButtonsFollowTheObjectAndThePolicies)
{
    open();
    IObject* one = map->findObject(1);
    ASSERT_TRUE(one);
    ObjectWindowButtons b = planObjectWindowButtons(one, false);
    EXPECT_TRUE(b.cancelApply && b.enableDisable && b.comment && b.copy && b.remove && b.endSeparator);
    // Read-only by the caller, or by the object's dynamic flag: no edit buttons.
    for (IObject* o : {one, map->findObject(3)}) {
        // The second argument is true for object 1 alone, so object 3 is read-only purely by its
        // own flag.
        ObjectWindowButtons r = planObjectWindowButtons(o, o == one);
        EXPECT_FALSE(r.cancelApply || r.enableDisable || r.comment);
        EXPECT_TRUE(r.copy && r.remove);
    }
    EXPECT_TRUE(isReadOnlyObject(map->findObject(3)));
    EXPECT_TRUE(isEnabledObject(one));
    // While the map skips defaults, its objects count as read-only, even object 1 whose own flag
    // is clear.
    map->setSkipDefaults(true);
    EXPECT_TRUE(isReadOnlyObject(one));
    map->setSkipDefaults(false);

    // An object without a map: no Copy, no Remove.
    Reference<Item> loose(new Item);
    ObjectWindowButtons l = planObjectWindowButtons(loose, false);
    EXPECT_FALSE(l.copy || l.remove);
    EXPECT_TRUE(l.enableDisable);
}

TEST_F(WindowLogicTest, WithoutTheGrantsThereIsNoCopyOrRemove)
{
    // The router builds its policy reply when the request arrives, so the grants must be in place
    // before the map is activated.
    router->grants[CMD_ADDOBJ] = false;
    router->grants[CMD_REMOVEOBJ] = false;
    map = createObjectMap(&Item::create, kPath, true, 0x20);
    map->activate(true);
    router->flush();
    ObjectWindowButtons b = planObjectWindowButtons(map->findObject(1), false);
    EXPECT_FALSE(b.copy || b.remove);
}

TEST_F(WindowLogicTest, OkApplyAndRemovalDecisions)
{
    open();
    IObject* one = map->findObject(1);
    // kNoObjectId gives an object that belongs to the map but has no row at the router yet.
    Reference<IObject> fresh(map->createObject(nv::message(), kNoObjectId));
    struct Case {
        IObject* object;
        bool readOnly, edited;
        bool ok, apply;
    };
    // Columns are object, readOnly, edited, then the expected OK and Apply. applySends() is not
    // told about readOnly, so the third row expects false for OK and true for Apply.
    const Case cases[] = {
        {one, false, false, false, false},
        {one, false, true, true, true},
        {one, true, true, false, true},                  // a read-only window closes on OK
        {fresh, false, false, true, true},               // a new object is sent unedited
        {map->findObject(3), false, true, false, true},  // dynamic: OK closes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "ro " << c.readOnly << " edited " << c.edited);
        EXPECT_EQ(c.ok, okSends(c.object, c.readOnly, c.edited));
        EXPECT_EQ(c.apply, applySends(c.object, c.edited));
    }
    EXPECT_TRUE(isNewMapObject(fresh));
    EXPECT_TRUE(removalOffersCopy(one, false, true));
    EXPECT_FALSE(removalOffersCopy(one, false, false));  // unedited: just closes
    EXPECT_FALSE(removalOffersCopy(one, true, true));
}

TEST_F(WindowLogicTest, ACopyIsANewObjectOfTheMapWithTheSourcesFields)
{
    open();
    IObject* two = map->findObject(2);
    // Changed in memory only, with nothing sent, so the copy can get the comment and the cleared
    // enabled flag only from the object itself and not from the router's row.
    static_cast<Item*>(two)->rec.comment = string("note");
    setObjectEnabled(two, false);
    Reference<IObject> copy(makeObjectCopy(two));
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->hasID());
    EXPECT_EQ(static_cast<IObjectOwner*>(map.get()), copy->getOwner());
    Item* item = static_cast<Item*>(copy.get());
    EXPECT_EQ(string("two"), item->rec.name);
    EXPECT_EQ(2u, item->rec.number);
    EXPECT_EQ(0, item->rec.enabled);
    EXPECT_EQ(string("note"), item->rec.comment);
    Reference<Item> loose(new Item);
    // An object without an owner has no map to hold the copy, so the result is null.
    EXPECT_EQ(nullptr, makeObjectCopy(loose));
}

TEST_F(WindowLogicTest, ACopyInAnOrderedListGoesRightAfterItsSource)
{
    // This test uses its own map in place of the fixture's, which stays null, and so must close it
    // itself at the end.
    Reference<OrderedObjectMap> ordered(createOrderedObjectMap(&Item::create, kPath, true, true, 0));
    ordered->activate(true);
    router->flush();
    ASSERT_EQ(3u, ordered->size());
    Reference<IObject> first(makeObjectCopy(ordered->findObject(1)));
    ASSERT_TRUE(first);
    // The link names the object the copy goes in front of: with the order 1, 2, 3 a copy of 1
    // links to 2, while 3 has no successor to name.
    EXPECT_EQ(2u, first->getOrderLink());  // sent as STD_NEXTID with the add
    Reference<IObject> last(makeObjectCopy(ordered->findObject(3)));
    EXPECT_EQ(kNoObjectId, last->getOrderLink());  // the end of the list
    ordered->close();
}

TEST_F(WindowLogicTest, ACommentIsSubmittedOnlyForAnObjectTheRouterHolds)
{
    open();
    IObject* one = map->findObject(1);
    // Counted beforehand so that the check below is for exactly one more set request.
    size_t sets = router->withCmd(CMD_SETOBJ).size();
    EXPECT_TRUE(commitComment(one, string("uplink")));
    router->flush();
    std::vector<nv::message> now = router->withCmd(CMD_SETOBJ);
    ASSERT_EQ(sets + 1, now.size());
    EXPECT_EQ(string("uplink"), now.back().getString(keyOf(kItemComment, TAG_STRING), string()));
    EXPECT_EQ(string("uplink"), commentOf(one));

    Reference<IObject> fresh(map->createObject(nv::message(), kNoObjectId));
    // Counts messages of all commands, so an equal number afterwards means that nothing at all was
    // sent. The comment is still stored in the new object, ready for when it is added.
    size_t before = router->received.size();
    EXPECT_FALSE(commitComment(fresh, string("kept")));
    router->flush();
    EXPECT_EQ(before, router->received.size());
    EXPECT_EQ(string("kept"), commentOf(fresh));
}

}  // namespace
