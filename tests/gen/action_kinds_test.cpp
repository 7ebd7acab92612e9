// The action kinds and set rules against a scripted router side: what each set-rule
// conversion writes into the target record, the doit buttons and menu entries of a
// table (one command per selected row with STD_ID, the selection limits, one question
// for the whole selection), the error title of a failed command, the autoset's set
// with and without its nested wrapper, and a toolbar slot's bar row in a form.
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "api/connection/link_ids.h"
#include "gen/service/cservice.h"
#include "gen/service/service_registry.h"
#include "gen/skin.h"
#include "gen/slots/action_kinds.h"
#include "gen/slots/action_shell.h"
#include "gen/slots/set_rules.h"
#include "gen/type/container_reader.h"
#include "gen/type/container_windows.h"
#include "gen/type/containers.h"
#include "tests/gdi/log_capture.h"
#include "tests/gen/descriptor_fixture.h"
#include "tests/gen/kind_fixture.h"
#include "tests/gen/recorded_form.h"
#include "tests/gen/recording_pane.h"
#include "tests/link/link_fixture.h"
#include "tests/object/script_router.h"

namespace {

using kinds::Loaded;
using kinds::str;
using kinds::u32s;

const uint32_t kNone = 0xFFFFFFFFu;

// ---- set rules -----------------------------------------------------------------------------

const char kSource[] =
    "{type:'ipaddr', name:'addr', id:'u1'},"
    "{type:'string', name:'name', id:'s2'},"
    "{type:'multinumber', name:'list', id:'U3', c:{type:'number'}},"
    "{type:'number', name:'n', id:'u4'},"
    "{type:'password', name:'pw', id:'s5'}";
const char kTarget[] =
    "{type:'network', name:'net', id:'u1', maskid:'u2'},"
    "{type:'string', name:'comment', id:'s3'},"
    "{type:'number', name:'num', id:'u4'},"
    "{type:'bool', name:'flag', id:'b5'}";

struct RuleCase {
    const char* rule;
    const char* slot;      // the target slot looked at
    const char* expected;  // its text, or for the pair "a,b" of the raw values
};

class SetRulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadSkin("{}", 2);
        src.reset(new Loaded(kSource));
        ASSERT_TRUE(src->o);
        src->o->setID(0x2A);
        src->at<uint32_t>("addr") = 0x0100000A;  // 10.0.0.1 as it lies in the record
        src->at<string>("name") = string("uplink");
        src->at<vector<unsigned int>>("list") = u32s({7, 8});
        src->at<uint32_t>("n") = 42;
        src->at<string>("pw") = string("s3cret");
    }
    // The target's text (or raw pair) after the rule ran on a fresh target object.
    std::string apply(const char* ruleText, const char* slot)
    {
        Loaded dst(kTarget);
        Doc d(ruleText);
        SetRules rules;
        if (!rules.read(d.root))
            return "<refused>";
        if (!applySetRules(rules, src->t, src->o, dst.o, nullptr))
            return "<stopped>";
        if (!strcmp(slot, "net")) {
            uint32_t* pair = &dst.at<uint32_t>("net");
            return std::to_string(pair[0]) + "," + std::to_string(pair[1]);
        }
        if (!strcmp(slot, "flag"))
            return std::to_string((int)dst.at<unsigned char>("flag"));
        return dst.text(slot);
    }
    std::unique_ptr<Loaded> src;
};

TEST_F(SetRulesTest, EachConversionWritesItsTargetValue)
{
    const RuleCase cases[] = {
        // The address as a host network, 0.0.0.0 as the whole space.
        {"{src:'addr', dst:'net', conv:'u32_network'}", "net", "16777226,4294967295"},
        {"{dst:'num', conv:'put', val:3}", "num", "3"},
        {"{dst:'flag', conv:'put', val:3, bool:1}", "flag", "1"},
        {"{dst:'flag', conv:'put', val:0, bool:1}", "flag", "0"},
        // No source, no conversion: the object's id through the target's binding.
        {"{dst:'num'}", "num", "42"},
        // Through the two convertors as text.
        {"{src:'name', dst:'comment'}", "comment", "uplink"},
        {"{src:'n', dst:'comment'}", "comment", "42"},
        {"{src:'pw', dst:'comment', conv:'secret_str'}", "comment", "s3cret"},
        {"{src:'list', dst:'num', conv:'u32vector_u32'}", "num", "7"},
        {"{src:'list', dst:'net', conv:'u32_vector_u32pair'}", "net", "7,8"},
        {"{src:'n', dst:'num', conv:'u32_u32'}", "num", "42"},
        {"{src:'name', dst:'comment', conv:'id_str'}", "comment", "<id_str>"},
        // The source packed: u1 (the address) and u4 (n) as the pair.
        {"{dst:'net', conv:'any_network', id:'u1', mid:'u4'}", "net", "16777226,42"},
        // Without the nested array: (0, 0).
        {"{dst:'net', conv:'multi_network', id:'u1', mid:'u4', aid:'M9'}", "net", "0,0"},
        // A conversion that reads the source but names none, or one of the wrong kind,
        // writes nothing; the target keeps its default.
        {"{dst:'num', conv:'u32_u32'}", "num", "0"},
        {"{src:'missing', dst:'num', conv:'u32_u32'}", "num", "0"},
        {"{src:'name', dst:'num', conv:'u32_u32'}", "num", "0"},
        {"{src:'addr', dst:'comment', conv:'u32_network'}", "comment", ""},
        {"{src:'n', dst:'flag', conv:'put', val:1}", "flag", "0"},
        // No source and no conversion: the id only into a target that holds a u32.
        {"{dst:'comment'}", "comment", ""},
        // Unknown conversions are left out; a missing target stops the link.
        {"{src:'n', dst:'num', conv:'frobnicate'}", "num", "<refused>"},
        {"{src:'n', dst:'nothing', conv:'u32_u32'}", "num", "<stopped>"},
    };
    for (const RuleCase& c : cases) {
        std::string expected = c.expected;
        if (expected == "<id_str>")
            expected = str(src->o->toString());
        EXPECT_EQ(apply(c.rule, c.slot), expected) << c.rule;
    }
    // An empty vector gives 0 and (0, 0).
    src->at<vector<unsigned int>>("list") = u32s({});
    EXPECT_EQ(apply("{src:'list', dst:'num', conv:'u32vector_u32'}", "num"), "0");
    EXPECT_EQ(apply("{src:'list', dst:'net', conv:'u32_vector_u32pair'}", "net"), "0,0");
    src->at<vector<unsigned int>>("list") = u32s({5});
    EXPECT_EQ(apply("{src:'list', dst:'net', conv:'u32_vector_u32pair'}", "net"), "5,0");
    src->at<uint32_t>("addr") = 0;
    EXPECT_EQ(apply("{src:'addr', dst:'net', conv:'u32_network'}", "net"), "0,0");
}

TEST_F(SetRulesTest, TheReaderKeepsTheOrderAndThePresaveFlag)
{
    Doc d("[{src:'a',dst:'b'},{dst:'c',conv:'nope'},{src:'d',dst:'e',presave:1},{dst:'f',conv:5}]");
    SetRules rules;
    rules.readAll(d.root);
    ASSERT_EQ(rules.size(), 3u);  // the unknown conversion is left out
    EXPECT_STREQ(rules.at(0).target, "b");
    EXPECT_FALSE(rules.at(0).presave);
    EXPECT_STREQ(rules.at(1).source, "d");
    EXPECT_TRUE(rules.at(1).presave);
    EXPECT_TRUE(rules.hasPresave());
    // A "conv" that is not a string counts as none: the shared default.
    EXPECT_EQ(rules.at(2).conversion, defaultSetConversion());
    EXPECT_EQ(rules.at(0).conversion, defaultSetConversion());
}

// ---- doit ----------------------------------------------------------------------------------

std::vector<std::string> asked;
std::vector<Reference<EventListener>> yesAnswers;

void questionMaker(const string& title, const string& text, EventListener* yes)
{
    asked.push_back(str(title) + ": " + str(text));
    yesAnswers.push_back(Reference<EventListener>(yes));
}

// Button bars and a selection the tests set.
class FakeBars : public IActionBars {
public:
    struct Button {
        std::string text;
        Reference<EventListener> listener;
        bool enabled = true;
        IBase* on = nullptr;  // the bar
        int id = -1;          // as asked
        bool trailing = false;
    };
    // A holder with a bar of its own (a bar row's view) gives that one; every other
    // holder the one shared bar (not the holder itself: a button's view keeps its bar,
    // and the form keeps the view).
    IBase* barOf(IBase* holder) override
    {
        if (!holder)
            return nullptr;
        IBase* own = castTo<IBase>(holder, 3);
        return own ? own : bar.get();
    }
    int addButton(IBase* on, int id, const string& text, EventListener* listener) override
    {
        Button b;
        b.text = str(text);
        b.listener = listener;
        b.on = on;
        b.id = id;
        buttons.push_back(b);
        return (int)buttons.size() - 1;
    }
    void addSeparator(IBase* on, int id) override { separators.push_back({on, id}); }
    int addTrailingButton(IBase* on, int id, const string& text, EventListener* listener) override
    {
        int made = addButton(on, id, text, listener);
        buttons[made].trailing = true;
        return made;
    }
    void addTrailingSeparator(IBase* on, int id) override
    {
        addSeparator(on, id);
        separators.back().trailing = true;
    }
    void setButtonEnabled(IBase*, int id, bool on) override { buttons[id].enabled = on; }
    void setButtonVisible(IBase*, int, bool) override {}
    void selection(ITablePane*, std::vector<uint32_t>& ids) override { ids = selected; }
    void addSelectionListener(ITablePane*, EventListener* l) override { watchers.emplace_back(l); }

    Button* button(const char* text)
    {
        for (Button& b : buttons)
            if (b.text == text)
                return &b;
        return nullptr;
    }
    void select(std::vector<uint32_t> ids)
    {
        selected = ids;
        for (auto& w : watchers)
            w->onEvent(nullptr);
    }
    class Bar : public virtual IBase {};
    Reference<IBase> bar{new Bar};
    std::vector<Button> buttons;
    // The buttons' listeners hold the test's object: a test makes one of these after
    // its object so that they go first, however the test ends.
    struct Dropper {
        FakeBars& bars;
        ~Dropper() { bars.buttons.clear(); }
    };
    struct Separator {
        IBase* on;
        int id;
        bool trailing = false;
    };
    std::vector<Separator> separators;
    std::vector<uint32_t> selected;
    std::vector<Reference<EventListener>> watchers;
};

// Context-menu entries of the table.
class MenuPane : public RecordingPane {
public:
    void addMenuEntry(const string& name, EventListener* l, bool needsObject) override
    {
        entries.push_back(str(name));
        listeners.emplace_back(l);
        EXPECT_TRUE(needsObject);
    }
    void* cast(unsigned id) override { return id == 3 ? static_cast<IBase*>(this) : nullptr; }
    std::vector<std::string> entries;
    std::vector<Reference<EventListener>> listeners;
};

class RecordedErrors : public IErrorDisplay {
public:
    void showCommandError(const string& title, const nv::message& reply) override
    {
        uint32_t code = 0;
        string text;
        isError(reply, &code, &text);
        shown.push_back(str(title) + " / " + str(text));
    }
    void showErrorText(const string& caption, const string& text) override
    {
        shown.push_back(str(caption) + " : " + str(text));
    }
    std::vector<std::string> shown;
};

const char kDoits[] =
    "{type:'string', name:'name', id:'s1'},"
    "{type:'doit', name:'Reboot', cmd:5},"
    "{type:'doit', name:'One', cmd:6, mb:1},"
    "{type:'doit', name:'All', cmd:7, global:1},"
    "{type:'doit', name:'Ask', cmd:8, nonglobal:1, confirm:'Sure?'},"
    "{type:'doit', name:'Quiet', cmd:9, nonglobal:1},"
    "{type:'doit', name:'Flush', cmd:10, confirm:'Flush all?', errorprefix:'Could not flush'},"
    "{type:'doit', name:'Later', mb:2, global:1},"
    "{type:'doit', name:'Nothing'}";

class DoitTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        router = new ScriptRouter;
        getLooper()->setProxy(router);
        loadSkin("{}", 2);
        asked.clear();
        yesAnswers.clear();
        ContainerWindowMakers m = {nullptr, nullptr, nullptr, nullptr, questionMaker};
        setContainerWindowMakers(m);
        setActionBars(&bars);
        errors = new RecordedErrors;
        setErrorDisplay(errors);
    }
    void TearDown() override
    {
        ContainerWindowMakers none = {nullptr, nullptr, nullptr, nullptr, nullptr};
        setContainerWindowMakers(none);
        setActionBars(nullptr);
        setErrorDisplay(nullptr);
        yesAnswers.clear();
        bars.watchers.clear();
        bars.buttons.clear();
        bars.separators.clear();
        LinkTest::TearDown();
    }
    // The STD_ID of every request with that command, in order (kNone without one).
    std::vector<uint32_t> ids(uint32_t cmd)
    {
        std::vector<uint32_t> out;
        for (const nv::message& m : router->withCmd(cmd))
            out.push_back(m.getU32(STD_ID, kNone));
        return out;
    }
    // Every top-level slot of the type puts itself into the form, in slot order.
    static void placeAll(Loaded& l, RecordedForm& form, Views& views)
    {
        for (Slot* s : l.t->slots)
            if (s && !s->owner)
                s->addToForm(nullptr, &form, l.o, false, views);
    }
    void click(const char* text)
    {
        FakeBars::Button* b = bars.button(text);
        ASSERT_TRUE(b) << text;
        ASSERT_TRUE(b->listener) << text;
        b->listener->onEvent(nullptr);
    }

    Reference<ScriptRouter> router;
    FakeBars bars;
    Reference<RecordedErrors> errors;
};

TEST_F(DoitTest, TableButtonsFollowTheSelectionLimitsAndSendOnePerRow)
{
    Loaded l(kDoits, ", type:'map'");
    ASSERT_TRUE(l.t);
    Reference<MenuPane> pane(new MenuPane);
    l.t->addColumns(nullptr, pane.get());

    // Buttons of every doit but the row entries; the one without a command has no
    // listener.
    std::vector<std::string> texts;
    for (auto& b : bars.buttons)
        texts.push_back(b.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Reboot", "One", "All", "Flush", "Later", "Nothing"}));
    EXPECT_EQ(pane->entries, (std::vector<std::string>{"Ask", "Quiet"}));
    EXPECT_FALSE(bars.button("Nothing")->listener);

    // Disabled until a row is selected; "mb" 1 while two rows are selected.
    EXPECT_FALSE(bars.button("Reboot")->enabled);
    EXPECT_FALSE(bars.button("One")->enabled);
    EXPECT_TRUE(bars.button("All")->enabled);
    bars.select({3, 4});
    EXPECT_TRUE(bars.button("Reboot")->enabled);
    EXPECT_FALSE(bars.button("One")->enabled);
    bars.select({4});
    EXPECT_TRUE(bars.button("One")->enabled);
    bars.select({});
    EXPECT_FALSE(bars.button("Reboot")->enabled);

    bars.select({3, 4, 9});
    click("Reboot");
    EXPECT_EQ(ids(5), (std::vector<uint32_t>{3, 4, 9}));
    const std::vector<nv::message> sent = router->withCmd(5);
    ASSERT_FALSE(sent.empty());
    // To the type's path ([5], as the fixture gives it).
    EXPECT_EQ(kinds::std32(sent[0].getU32ArrayRef(linkid::kTo)), (std::vector<unsigned int>{5}));
    // A global command goes once and without STD_ID, whatever is selected.
    click("All");
    EXPECT_EQ(ids(7), (std::vector<uint32_t>{kNone}));
}

TEST_F(DoitTest, OneQuestionCoversEverySelectedRow)
{
    Loaded l(kDoits, ", type:'map'");
    Reference<MenuPane> pane(new MenuPane);
    l.t->addColumns(nullptr, pane.get());
    bars.select({11, 12, 13});

    // Row entry without a question: once per row at once.
    pane->listeners[1]->onEvent(nullptr);
    EXPECT_EQ(ids(9), (std::vector<uint32_t>{11, 12, 13}));

    // With a question: asked once, and the yes sends for all three rows.
    pane->listeners[0]->onEvent(nullptr);
    ASSERT_EQ(asked, (std::vector<std::string>{"Ask: Sure?"}));
    EXPECT_TRUE(ids(8).empty());
    yesAnswers[0]->onEvent(nullptr);
    EXPECT_EQ(ids(8), (std::vector<uint32_t>{11, 12, 13}));

    // The table button with a question does the same.
    click("Flush");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1], "Flush: Flush all?");
    yesAnswers[1]->onEvent(nullptr);
    EXPECT_EQ(ids(10), (std::vector<uint32_t>{11, 12, 13}));
}

TEST_F(DoitTest, AFailedCommandIsShownUnderItsErrorTitle)
{
    Loaded l(kDoits, ", type:'map'");
    Reference<MenuPane> pane(new MenuPane);
    l.t->addColumns(nullptr, pane.get());
    bars.select({1, 2});
    click("Reboot");
    std::vector<nv::message> sent = router->withCmd(5);
    ASSERT_EQ(sent.size(), 2u);
    router->reply(sent[0], nv::message());  // a success shows nothing
    router->replyError(sent[1], 0xFE0006, "not allowed");
    click("Flush");
    ASSERT_EQ(yesAnswers.size(), 1u);
    yesAnswers[0]->onEvent(nullptr);
    sent = router->withCmd(10);
    ASSERT_EQ(sent.size(), 2u);
    router->replyError(sent[0], 0xFE0006, "busy");
    EXPECT_EQ(errors->shown,
              (std::vector<std::string>{"Reboot Error / not allowed", "Could not flush / busy"}));
}

TEST_F(DoitTest, SelectionNeedsTheConditionOnEveryRow)
{
    int a = 0;
    std::vector<const void*> none;
    std::vector<const void*> two = {&a, &a};
    EXPECT_FALSE(doitSelectionAllows(kNone, nullptr, none));
    EXPECT_TRUE(doitSelectionAllows(kNone, nullptr, two));
    EXPECT_FALSE(doitSelectionAllows(1, nullptr, two));
    EXPECT_TRUE(doitSelectionAllows(2, nullptr, two));
}

// ---- autoset -------------------------------------------------------------------------------

TEST_F(DoitTest, AutosetSendsItsValueWithAndWithoutTheNestedWrapper)
{
    Loaded l("{type:'autoset', name:'Mode', id:'m5', c:{type:'number', name:'mode', id:'u3'}},"
             "{type:'autoset', name:'Plain', c:{type:'number', name:'plain', id:'u4'}}",
             ", path:[9,2]");
    ASSERT_TRUE(l.t);
    l.at<uint32_t>("mode") = 17;
    l.at<uint32_t>("plain") = 23;
    SAutoSet* wrapped = dynamic_cast<SAutoSet*>(l.t->slot("Mode"));
    SAutoSet* plain = dynamic_cast<SAutoSet*>(l.t->slot("Plain"));
    ASSERT_TRUE(wrapped && plain);
    wrapped->sendValue(l.record());
    plain->sendValue(l.record());
    std::vector<nv::message> sets = router->withCmd(CMD_SET);
    ASSERT_EQ(sets.size(), 2u);
    nv::message nested = sets[0].getMessage(nv::keyOf(5, TAG_MESSAGE), nv::message());
    EXPECT_EQ(nested.getU32(nv::keyOf(3, TAG_U32), 0), 17u);
    EXPECT_EQ(sets[0].getU32(nv::keyOf(3, TAG_U32), 0), 0u);  // only inside the wrapper
    EXPECT_EQ(sets[1].getU32(nv::keyOf(4, TAG_U32), 0), 23u);
    EXPECT_EQ(kinds::std32(sets[1].getU32ArrayRef(linkid::kTo)), (std::vector<unsigned int>{9, 2}));
}

// ---- doit in a form -------------------------------------------------------------------------

TEST_F(DoitTest, AFormButtonSendsForTheFormsObject)
{
    Loaded l("{type:'string', name:'name', id:'s1'},"
             "{type:'doit', name:'Reset', cmd:3},"
             "{type:'doit', name:'Everywhere', cmd:4, mb:0},"
             "{type:'doit', name:'Params', cmd:5, c:[{type:'number', name:'n', id:'u1'}]}",
             ", type:'map'");
    ASSERT_TRUE(l.t);
    l.o->setID(0x77);
    RecordedForm form;
    Views views(l.t->slots.size());
    placeAll(l, form, views);
    // A parameter window needs "mb" 0 or 1.
    std::vector<std::string> texts;
    for (auto& b : bars.buttons)
        texts.push_back(b.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Reset", "Everywhere"}));
    // Each button is a row of the form, named by the slot.
    EXPECT_TRUE(views.at((uint32_t)l.slot("Reset")->index));
    click("Reset");
    click("Everywhere");
    EXPECT_EQ(ids(3), (std::vector<uint32_t>{0x77}));
    EXPECT_EQ(ids(4), (std::vector<uint32_t>{kNone}));
    bars.buttons.clear();  // their listeners hold the object, which goes with its type
}

// ---- contextmenu ---------------------------------------------------------------------------

std::vector<IWindowProducer*> opened;
void recordOpen(IWindowProducer* p)
{
    opened.push_back(p);
}

// The service Tools/Editor with one setup container "Editor" of the given slots, for
// links to open; what opens is recorded. The service ends with the test, however the
// test ends.
class EditorService {
public:
    explicit EditorService(const std::string& slots)
        : target("Tools", "Editor", "Editor", 10),
          doc(("{type:'setup', title:'Editor', path:[61], c:[" + slots + "]}").c_str()),
          editor(readContainer(doc.root))
    {
        if (editor) {
            target.add(*editor);
            target.service()->init();
        }
        setActionWindowOpener(recordOpen);
        opened.clear();
    }
    ~EditorService()
    {
        setActionWindowOpener(nullptr);
        target.service()->hook2();
        resetServices();
    }

    CService target;
    Doc doc;
    CType* editor;
};

TEST_F(DoitTest, ALinkFillsItsTargetByItsRulesAndOpensIt)
{
    EditorService target("{type:'string', name:'comment', id:'s1'}, {type:'number', name:'num', id:'u2'}");
    CType* editor = target.editor;
    ASSERT_TRUE(editor);

    Loaded l("{type:'string', name:'name', id:'s1'},"
             "{type:'contextmenu', name:'Edit', group:'Tools', open:'Editor', tab:'Editor',"
             " link:[{src:'name', dst:'comment'}, {dst:'num', conv:'put', val:9}]},"
             "{type:'contextmenu', name:'Lost', group:'Tools', open:'Nope'},"
             "{type:'contextmenu', name:'NoTab', group:'Tools', open:'Editor', tab:'Other'},"
             "{type:'contextmenu', name:'Broken', group:'Tools', open:'Editor', tab:'Editor',"
             " link:[{dst:'nothing', conv:'put', val:1}]},"
             "{type:'contextmenu', name:'Whole', group:'Tools', open:'Editor'},"
             "{type:'contextmenu', name:'Saved', group:'Tools', open:'Editor', tab:'Editor',"
             " link:[{src:'name', dst:'comment', presave:1}]}");
    ASSERT_TRUE(l.t);
    l.at<string>("name") = string("ether1");
    auto link = [&](const char* n) { return dynamic_cast<SContextMenu*>(l.slot(n)); };
    ASSERT_TRUE(link("Edit"));

    IObject* object = editor->defaultObject();
    ASSERT_TRUE(object);
    Reference<IWindowProducer> p = link("Edit")->resolve(l.o, nullptr);
    EXPECT_EQ(p.get(), static_cast<IWindowProducer*>(object));
    EXPECT_EQ(str(*static_cast<string*>(editor->slot("comment")->valueIn(object))), "ether1");
    EXPECT_EQ(*static_cast<uint32_t*>(editor->slot("num")->valueIn(object)), 9u);

    // Missing service or container, or a rule's missing target: nothing opens.
    EXPECT_FALSE(link("Lost")->resolve(l.o, nullptr));
    EXPECT_FALSE(link("NoTab")->resolve(l.o, nullptr));
    EXPECT_FALSE(link("Broken")->resolve(l.o, nullptr));
    // Without "tab" the service itself.
    EXPECT_EQ(link("Whole")->resolve(l.o, nullptr).get(), static_cast<IWindowProducer*>(target.target.service()));

    // A presave rule commits the source's view first, and needs that view.
    EXPECT_FALSE(link("Saved")->resolve(l.o, nullptr));
    Views views(l.t->slots.size());
    Reference<IView> nameView(l.slot("name")->createView(nullptr, l.o, false));
    ASSERT_TRUE(nameView);
    views.add(l.slot("name"), nameView.get());
    EXPECT_TRUE(link("Saved")->resolve(l.o, &views));
#ifndef _WIN32
    EXPECT_EQ(recordedView(nameView.get())->commits, 1u);
#endif

    link("Edit")->open(l.o, nullptr, nullptr);
    link("Lost")->open(l.o, nullptr, nullptr);
    EXPECT_EQ(opened, (std::vector<IWindowProducer*>{object}));
    p = nullptr;  // the object goes with its service
}

// ---- toolbar -------------------------------------------------------------------------------

// A toolbar slot is a bar of its own in the form: one row for the bar after one row for
// each child that gave a button; the buttons go to the bar's trailing group at their
// child's place, never onto the form's own bar. A doit there acts for no object, a
// nameless link is a gap, a doit with parameters or without a command and a child of
// another kind give nothing.
TEST_F(DoitTest, AToolbarSlotIsABarOfItsOwnWithOneRowPerButton)
{
    EditorService target("{type:'string', name:'comment', id:'s1'}");
    CType* editor = target.editor;
    ASSERT_TRUE(editor);

    Loaded l(
        "{type:'string', name:'name', id:'s1'},"
        "{type:'doit', name:'Own', cmd:2},"
        "{type:'toolbar', name:'bar', c:["
        " {type:'doit', name:'Flush', cmd:3},"
        " {type:'contextmenu', name:'Edit', group:'Tools', open:'Editor', tab:'Editor',"
        "  link:[{src:'name', dst:'comment'}]},"
        " {type:'contextmenu', name:'', group:'Tools', open:'Editor'},"
        " {type:'doit', name:'Params', cmd:5, mb:1, c:[{type:'number', name:'n', id:'u1'}]},"
        " {type:'doit', name:'Nothing'},"
        " {type:'string', name:'stray', id:'s9'},"
        " {type:'doit', name:'Last', cmd:4}]}",
        ", type:'map'");
    ASSERT_TRUE(l.t);
    FakeBars::Dropper drop{bars};
    l.o->setID(0x21);
    l.at<string>("name") = string("ether1");
    RecordedForm form;
    Views views(l.t->slots.size());
    placeAll(l, form, views);

    // The children's rows, then the bar's own.
    std::vector<std::string> rows;
    for (const std::string& line : form.lines)
        if (line.rfind("row ", 0) == 0)
            rows.push_back(line.substr(4, line.find(':') - 4));
    EXPECT_EQ(rows, (std::vector<std::string>{"name", "Own", "Flush", "Edit", "Last", "bar"})) << form.all();
    IView* barView = views.at((uint32_t)l.slot("bar")->index);
    ASSERT_TRUE(barView);
    EXPECT_EQ(form.views.back().get(), barView);
    IBase* own = castTo<IBase>(barView, 3);
    ASSERT_TRUE(own);
    for (const char* child : {"Flush", "Edit", "Last"})
        EXPECT_TRUE(views.at((uint32_t)l.slot(child)->index)) << child;
    EXPECT_FALSE(views.at((uint32_t)l.slot("Params")->index));

    // Own is a button of the form's bar; the children's are on the bar row, at their
    // child's index, in the trailing group.
    struct Placed {
        const char* text;
        bool onRow;
        int id;
    };
    const Placed placed[] = {{"Own", false, -1}, {"Flush", true, 0}, {"Edit", true, 1}, {"Last", true, 6}};
    ASSERT_EQ(bars.buttons.size(), sizeof placed / sizeof placed[0]);
    for (const Placed& p : placed) {
        FakeBars::Button* b = bars.button(p.text);
        ASSERT_TRUE(b) << p.text;
        EXPECT_EQ(b->on == own, p.onRow) << p.text;
        EXPECT_EQ(b->trailing, p.onRow) << p.text;
        EXPECT_EQ(b->id, p.id) << p.text;
    }
    ASSERT_EQ(bars.separators.size(), 1u);
    EXPECT_EQ(bars.separators[0].on, own);
    EXPECT_EQ(bars.separators[0].id, 2);
    EXPECT_TRUE(bars.separators[0].trailing);

    // The bar's doit sends for no object; the form's own for the form's object.
    click("Flush");
    click("Own");
    EXPECT_EQ(ids(3), (std::vector<uint32_t>{kNone}));
    EXPECT_EQ(ids(2), (std::vector<uint32_t>{0x21}));
    // The bar's link fills its target from the form's object and opens it.
    click("Edit");
    IObject* object = editor->defaultObject();
    ASSERT_TRUE(object);
    EXPECT_EQ(opened, (std::vector<IWindowProducer*>{object}));
    EXPECT_EQ(str(*static_cast<string*>(editor->slot("comment")->valueIn(object))), "ether1");
}

// A button separator is an empty button on the form's own bar, at its "id" or the next
// free one, between the doits' buttons; a form without a bar gets nothing but the
// assertion line.
TEST_F(DoitTest, AButtonSeparatorIsAGapOnTheFormsBar)
{
    Loaded l("{type:'doit', name:'Before', cmd:3},"
             "{type:'buttonsep', name:'gap', id:77},"
             "{type:'buttonsep', name:'next'},"
             "{type:'doit', name:'After', cmd:4}",
             ", type:'map'");
    ASSERT_TRUE(l.t);
    FakeBars::Dropper drop{bars};
    RecordedForm form;
    Views views(l.t->slots.size());
    placeAll(l, form, views);
    ASSERT_EQ(bars.buttons.size(), 2u);
    ASSERT_EQ(bars.separators.size(), 2u);
    EXPECT_EQ(bars.separators[0].on, bars.bar.get());
    EXPECT_EQ(bars.separators[0].id, 77);
    EXPECT_EQ(bars.separators[1].id, -1);
    EXPECT_FALSE(bars.separators[0].trailing);

    bars.buttons.clear();
    bars.separators.clear();
    setActionBars(nullptr);
    std::string log;
    {
        LogCapture capture;
        placeAll(l, form, views);
        log = capture.text();
    }
    EXPECT_EQ("ASSERT in gen/slots:9282\nASSERT in gen/slots:9282\n", log);
    EXPECT_TRUE(bars.separators.empty());
}

}  // namespace
