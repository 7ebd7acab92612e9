// Object panes and windows on the test display without a router: sections as tabs
// (kept with the window), sections continued by name, tabs of a variant shown only
// while a case matches, grid cells side by side, an object grid's columns, status
// fields and a title view, and the refusals a descriptor can reach (tab operations on
// another layout, a member selector of the wrong width) that are logged and ignored.
#include <gtest/gtest.h>
#include <stddef.h>

#include <string>
#include <vector>

#include "api/comment/comment_window.h"
#include "api/objwin/object_grid.h"
#include "api/objwin/object_window.h"
#include "api/objwin/variant_pane.h"
#include "api/objwin/form_error.h"
#include "app/error_display.h"
#include "tests/objwin/box_errors.h"
#include "tests/toolkit/screen.h"
#include "tests/view/fake_view.h"
#include "tests/widget/widget_fixture.h"
#include "vuz/convertor/number.h"
#include "vuz/convertor/text.h"
#include "vuz/mdi/mdi.h"
#include "vuz/persist/message.h"
#include "vuz/persist/persistent.h"
#include "vuz/persist/settings.h"
#include "vuz/statusbar/status_bar.h"
#include "vuz/tabs/tabbed_pane.h"
#include "vuz/toolbar/toolbar.h"
#include "vuz/view/choice_view.h"
#include "vuz/view/text_view.h"
#include "vuz/view/view_base.h"
#include "vuz/widget/check_box.h"
#include "vuz/widget/field_pane.h"
#include "vuz/widget/label.h"
#include "vuz/widget/text_edit.h"

using namespace widgettest;

namespace {

// A router object shown without a map: a name, a kind and two numbers.
class Thing : public IObject {
public:
    struct Rec {
        string name;
        uint32_t kind = 1;
        uint32_t a = 5;
        uint32_t b = 7;
        uint16_t narrow = 0;
    };
    Rec rec;
    IPacker* getPacker() override { return nullptr; }
    void* record() override { return &rec; }
    string getName() override { return rec.name; }
};

// Text as typed into the edit (over everything in it).
void type(ITextEdit* e, const char* text)
{
    e->requestFocus();
    e->setSelection(0, static_cast<int>(e->getText().size()));
    for (const char* c = text; *c; ++c)
        e->onChar(*c, 0);
}

IView* number(const char* name, uint32_t* v)
{
    return textView(string(name), v, numberConvertor(10, 0, 100, 0, 0), 6, 1);
}

class ObjectPanes : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearSettings();
        errors.clear();
        setErrorBoxMaker(recordError);
        setFormErrorShower(showBoxError);
        thing = new Thing;
        thing->rec.name = string("eth0");
        area = createMDIFrame();
        form = makeForm(Rect(Point(40, 30), Point(860, 700)), area);
        form->layout();
        ASSERT_TRUE(screen::bringToFront(form->getHandle()));
    }
    void TearDown() override
    {
        if (form)
            form->destroy();
        screen::settle();
        setErrorBoxMaker(nullptr);
        setFormErrorShower(nullptr);
        releaseSettings();
    }
    // The window's frame shown in the MDI area.
    void show(ObjectWindow* w)
    {
        IWindow* frame = w->getFrame();
        area->add(frame);
        frame->setBounds(nullptr, Rect(Point(10, 10), Point(700, 560)), 0);
        frame->setVisible(true);
        area->activate(frame);
        w->loadAll();
        screen::settle();
    }
    ITextEdit* editOf(IView* v)
    {
        ViewBase* b = dynamic_cast<ViewBase*>(v);
        return b ? castTo<ITextEdit>(b->getWidget(), CAST_TEXT_EDIT) : nullptr;
    }

    Reference<Thing> thing;
    Reference<MDIFrame> area;
    FormWindow* form = nullptr;
};

// The middle of a tab on the screen (tab bounds are in the host's coordinates).
Point tabCentre(ITabbedPane* tabs, int index)
{
    Rect r = tabs->getTabBounds(index);
    Rect whole = tabs->getBounds();
    Point mid = screen::middleOf(tabs);
    return Point(mid.x - (whole.left + whole.right) / 2 + (r.left + r.right) / 2,
                 mid.y - (whole.top + whole.bottom) / 2 + (r.top + r.bottom) / 2);
}

TEST_F(ObjectPanes, SectionsAreTabsAndTheSelectedTabIsKeptWithTheWindow)
{
    ObjectWindow* w = createObjectWindow(thing, OBJECT_PANE_TABBED, false, false);
    // Before any section there is no row: the view only joins its group.
    Reference<IView> early(number("Early", &thing->rec.a));
    w->addView(string("early"), early, string());
    EXPECT_EQ(early.get(), w->findView(nullptr, string("early")));
    w->addSection(string("General"), 0);
    IView* name = textView(string("Name"), &thing->rec.name, textConvertor(0, 32, false), 12, 1);
    w->addView(string("name"), name, string());
    w->addSection(string("Limits"), 0);
    IView* b = number("B", &thing->rec.b);
    w->addView(string("b"), b, string());
    w->continueSection(string("General"));
    IView* a = number("A", &thing->rec.a);
    w->addView(string("a"), a, string("packets"));
    // A tab of its own for the kind's variant: shown only while a case matches.
    struct KindView : FakeView {
        explicit KindView(uint32_t* v) : FakeView("kind"), v(v) {}
        void* value() override { return v; }
        void addListener(EventListener* l) override { listeners.add(l); }
        void removeListener(EventListener* l) override { listeners.remove(l); }
        uint32_t* v;
        ViewListeners listeners;
    };
    KindView* selector = new KindView(&thing->rec.kind);
    w->registerView(string("kind"), selector);
    VariantPane* ports = w->addVariantTab(string("Ports"), selector);
    ASSERT_TRUE(ports);
    ports->addValueCase({2});
    IView* port = number("Port", &thing->rec.b);
    ports->addView(port, string());
    // In a tab of its own a whole-row editor stays a row of the tab's pane.
    int children = static_cast<int>(castTo<ITabbedPane>(w, CAST_TABBED_PANE)->getChildrenCount());
    ports->addView(framedTextView(string("Notes"), &thing->rec.name, true), string());
    EXPECT_EQ(children, static_cast<int>(castTo<ITabbedPane>(w, CAST_TABBED_PANE)->getChildrenCount()));
    show(w);

    ITabbedPane* tabs = castTo<ITabbedPane>(w, CAST_TABBED_PANE);
    ASSERT_TRUE(tabs);
    ASSERT_EQ(3, tabs->getTabCount());
    EXPECT_EQ(string("General"), tabs->getTabName(0));
    EXPECT_EQ(string("Ports"), tabs->getTabName(2));
    EXPECT_FALSE(tabs->isTabVisible(2));  // kind 1: no case
    // "A" went into the first tab, after "Name".
    EXPECT_TRUE(editOf(a)->isShown());
    EXPECT_FALSE(editOf(b)->isShown());
    thing->rec.kind = 2;
    selector->listeners.notify();
    EXPECT_TRUE(tabs->isTabVisible(2));

    // A real click on "Limits".
    screen::clickAt(tabCentre(tabs, 1));
    ASSERT_TRUE(screen::pumpUntil([&] { return tabs->getSelectedTab() == 1; }));
    ASSERT_TRUE(screen::pumpUntil([&] { return editOf(b)->isShown(); }));
    EXPECT_EQ(string("7"), editOf(b)->getText());

    // Saved with the window and back in a new one.
    unsigned id = 0;
    IMessage* record = getSettings(SETTINGS_NEW, &id, 0);
    IPersistent* p = getPersistent(w->getFrame());
    ASSERT_TRUE(p);
    p->save(record, 0);
    ObjectWindow* again = createObjectWindow(thing, OBJECT_PANE_TABBED, false, false);
    again->addSection(string("General"), 0);
    again->addSection(string("Limits"), 0);
    show(again);
    getPersistent(again->getFrame())->load(record);
    EXPECT_EQ(1, castTo<ITabbedPane>(again, CAST_TABBED_PANE)->getSelectedTab());
    again->close();
    w->close();
    screen::settle();
    EXPECT_EQ(0u, area->getPaneCount());
}

TEST_F(ObjectPanes, GridCellsObjectGridsStatusFieldsAndTheTitle)
{
    ObjectWindow* w = createObjectWindow(thing, 2, true, false);
    // No cell yet: margins change nothing, the view only joins its group.
    w->setMargins(Insets(1, 1, 1, 1));
    EXPECT_EQ(nullptr, w->getPane()->getFieldPane());
    w->nextGridCell();
    IView* a = number("A", &thing->rec.a);
    w->addView(string("a"), a, string());
    w->nextGridCell();
    IView* b = number("B", &thing->rec.b);
    w->addView(string("b"), b, string());
    ObjectGrid* grid = w->addObjectGrid(string("Counters"), 3);
    ASSERT_TRUE(grid);
    std::vector<unsigned> order;
    IView* cells[4];
    for (int i = 0; i < 4; i++) {
        order.push_back(grid->currentColumn());
        cells[i] = number("N", i % 2 ? &thing->rec.a : &thing->rec.b);
        grid->addView(cells[i], string());
        EXPECT_EQ(3u, grid->nextColumn());
    }
    EXPECT_EQ((std::vector<unsigned>{0, 1, 2, 0}), order);
    w->addStatusField(&thing->rec.a, numberConvertor(10, 0, 100, 0, 0), true, 0);
    IView* title = textView(string("Title"), &thing->rec.name, textConvertor(0, 32, false), 8, 1);
    w->setTitleView(string("title"), title, string("Interface eth0"));
    // Read as the action windows are: 1006 the window base, 1007 the view host.
    EXPECT_EQ(static_cast<PaneWindow*>(w), w->cast(CAST_ACTION_WINDOW));
    EXPECT_EQ(static_cast<IViewHost*>(w), w->cast(CAST_OBJECT_WINDOW));
    show(w);

    // Read-only: OK only, no Cancel or Apply.
    IToolbar* tb = w->getToolbar();
    EXPECT_TRUE(tb->isButtonVisible(OBJWIN_OK));
    EXPECT_FALSE(tb->getButton(OBJWIN_CANCEL));
    EXPECT_FALSE(tb->getButton(OBJWIN_APPLY));
    EXPECT_EQ(string("Interface eth0"), w->getFrame()->getText());

    // The two cells side by side; the grid's columns likewise.
    Rect ra = editOf(a)->getBounds(), rb = editOf(b)->getBounds();
    EXPECT_GT(rb.left, ra.right);
    EXPECT_GT(editOf(cells[1])->getBounds().left, editOf(cells[0])->getBounds().right);
    EXPECT_EQ(editOf(cells[3])->getBounds().left, editOf(cells[0])->getBounds().left);
    EXPECT_GT(editOf(cells[3])->getBounds().top, editOf(cells[0])->getBounds().top);
    EXPECT_EQ(string("5"), editOf(a)->getText());

    // The status field follows the value, and is empty while it is unset.
    StatusField* f = w->getStatusBar()->fields().find(0);
    ASSERT_TRUE(f);
    EXPECT_EQ(string("5"), f->text);
    thing->rec.a = 0;
    w->updateAll();
    EXPECT_EQ(string(), f->text);
    w->close();
}

TEST_F(ObjectPanes, WhatADescriptorCanGetWrongIsLoggedAndIgnored)
{
    ObjectWindow* w = createObjectWindow(thing, OBJECT_PANE_STACK, false, false);
    IView* a = number("A", &thing->rec.a);
    w->addView(string("a"), a, string());
    // A whole-row editor goes beside the field pane, into the stack that holds it.
    IWindow* stack = w->getPane()->getWindow();
    EXPECT_EQ(1u, stack->getChildrenCount());
    w->addView(string("notes"), framedTextView(string("Notes"), &thing->rec.name, true), string());
    EXPECT_EQ(2u, stack->getChildrenCount());
    // Tab operations on a stacked form, and a 2-byte selector: nothing added.
    w->addTab(string("Extra"), createLabel(string("x"), true));
    w->continueSection(string("General"));
    EXPECT_EQ(nullptr, w->addVariantTab(string("Ports"), new FakeView("sel")));
    EXPECT_EQ(nullptr, w->addMemberVariant(thing, member(offsetof(Thing::Rec, narrow), mbr_type_generic(2))));
    VariantPane* v = w->addMemberVariant(thing, member(offsetof(Thing::Rec, kind), mbr_type_generic(4)));
    ASSERT_TRUE(v);
    // The same object twice: one group.
    uint32_t groups = w->getPane()->groupCount();
    Reference<Thing> other(new Thing);
    EXPECT_EQ(thing.get(), w->setObject(other));
    EXPECT_EQ(other.get(), w->setObject(thing));
    EXPECT_EQ(thing.get(), w->setObject(thing));
    EXPECT_EQ(groups + 1, w->getPane()->groupCount());
    show(w);

    // An invalid value: nothing committed, shown only when asked to.
    ITextEdit* e = editOf(a);
    type(e, "500");
    EXPECT_FALSE(w->validateAndCommit(false));
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(5u, thing->rec.a);
    EXPECT_FALSE(w->validateAndCommit(true));
    ASSERT_EQ(1u, errors.size());
    EXPECT_NE(std::string::npos, errors[0].find("Wrong A")) << errors[0];
    type(e, "50");
    EXPECT_TRUE(w->validateAndCommit(true));
    EXPECT_EQ(50u, thing->rec.a);
    w->close();
}

// A combo that follows its names, on a form that closes: the form lets its views go
// before its children are destroyed, and the combo's going must not reach its freed view
// (the program links a heap that poisons freed objects, so such a call faults).
TEST_F(ObjectPanes, AFormWithAComboFollowingItsNamesCloses)
{
    Reference<NamedEnum> names(new NamedEnum());
    names->add(1, "ether1");
    names->add(2, "ether2");
    ObjectWindow* w = createObjectWindow(thing, OBJECT_PANE_STACK, false, false);
    w->addView(string("port"),
               comboView(string("Port"), &thing->rec.name, textConvertor(0, 32, false), names, false, 0, true),
               string());
    show(w);
    w->close();
    screen::settle();
    EXPECT_EQ(0u, area->getPaneCount());
    EXPECT_EQ(0u, names->listenerCount()) << "the names are no longer followed";
}

// A saved session's comment window comes back through the "cmnt" provider, which asks
// the object's own provider (named by the saved subtype) for the object.
TEST_F(ObjectPanes, ASavedCommentWindowComesBackThroughItsProviders)
{
    struct Owner : IObjectOwner {
        void addObjectListener(IObject*, EventListener*) override {}
        void removeObjectListener(IObject*, EventListener*) override {}
        void submit(IObject*, EventListener*) override {}
        void refresh(IObject*, uint32_t) override {}
        bool policiesKnown() override { return true; }
        bool canChange() override { return true; }
        string getTypeKey() override { return string("things"); }
    };
    struct Things : IObjectProvider {
        void lookup(const string&, unsigned id, IObjectConsumer* consumer) override
        {
            Reference<IObjectConsumer> keep(consumer);
            consumer->consume(id == 3 ? static_cast<IObject*>(thing) : nullptr);
        }
        Thing* thing = nullptr;
    };
    struct Catch : IObjectConsumer {
        void consume(IBase* o) override
        {
            got = o;
            calls++;
        }
        Reference<IBase> got;
        int calls = 0;
    };
    Reference<Owner> owner(new Owner);
    Reference<Things> things(new Things);
    things->thing = thing;
    thing->setOwner(owner);
    thing->setID(3);
    registerProvider(string("things"), things);
    initCommentManager();

    Reference<Catch> found(new Catch), missing(new Catch);
    lookupObject(string("cmnt"), string("things"), 3, found);
    lookupObject(string("cmnt"), string("things"), 4, missing);
    ASSERT_EQ(1, found->calls);
    CommentWindow* c = dynamic_cast<CommentWindow*>(found->got.get());
    ASSERT_TRUE(c);
    EXPECT_EQ(static_cast<IObject*>(thing.get()), c->getObject());
    EXPECT_EQ(c, findCommentWindow(thing));
    EXPECT_EQ(string("cmnt"), c->getType());
    EXPECT_EQ(string("things"), c->getSubtype());
    EXPECT_EQ(3u, c->getProducerID());
    EXPECT_EQ(string("Comment for eth0"), c->createWindow()->getText());
    EXPECT_EQ(1, missing->calls);
    EXPECT_FALSE(missing->got);

    // Placed as the window manager places it, then closed: the next request makes a
    // new window.
    area->add(c->createWindow());
    c->createWindow()->setVisible(true);
    screen::settle();
    c->cancel();
    screen::settle();
    EXPECT_EQ(nullptr, findCommentWindow(thing));
    found->got = nullptr;
    unregisterProvider(string("things"), things);
    thing->setOwner(nullptr);
}

}  // namespace
