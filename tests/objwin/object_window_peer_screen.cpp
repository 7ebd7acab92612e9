// Object windows over an object the test peer holds, on the test display with real
// clicks and keys: the form shows the router's fields; edits and OK send one set that
// the router answers and notifies back; Apply keeps the window; a failed set keeps the
// user's text; Cancel sends nothing; Enable/Disable and Remove go to the map; Copy
// opens a new object's window whose OK adds it; a variant pane follows its selector;
// conditions hide and disable views as the user types; a closed collapsible group
// commits its defaults; the comment window edits the comment; a removal on the router
// while the form is edited offers a copy and never sends a set for the old object.
#include <gtest/gtest.h>
#include <stddef.h>

#include <functional>
#include <string>

#include "api/comment/comment_window.h"
#include "api/container/object_map.h"
#include "api/objwin/collapsible_group.h"
#include "api/objwin/object_window.h"
#include "api/objwin/variant_pane.h"
#include "api/packer/packer_group.h"
#include "api/packer/packers.h"
#include "api/tablepane/table_window.h"
#include "api/tablepane/window_opener.h"
#include "api/objwin/form_error.h"
#include "app/error_display.h"
#include "tests/objwin/box_errors.h"
#include "tests/link/peer_link.h"
#include "tests/object/name_column.h"
#include "tests/object/test_objects.h"
#include "tests/toolkit/area_host.h"
#include "tests/toolkit/screen.h"
#include "tests/widget/widget_fixture.h"
#include "vuz/convertor/number.h"
#include "vuz/convertor/text.h"
#include "vuz/mdi/mdi.h"
#include "vuz/msgbox/message_box.h"
#include "vuz/persist/settings.h"
#include "vuz/table/table.h"
#include "vuz/toolbar/toolbar.h"
#include "vuz/view/choice_view.h"
#include "vuz/view/text_view.h"
#include "vuz/view/view_base.h"
#include "vuz/widget/check_box.h"
#include "vuz/widget/field_pane.h"
#include "vuz/widget/static_box.h"
#include "vuz/widget/text_edit.h"
#include "vuz/winmgr/window_host.h"
#include "vuz/winmgr/window_manager.h"

using namespace widgettest;

namespace {

const uint32_t kPath[] = {20, 12, 0xFFFFFFFF};
const uint32_t kName = 0xFE0010;      // string
const uint32_t kDisabled = 0xFE000A;  // bool, inverted into "enabled"
const uint32_t kComment = 0xFE0009;   // string
const uint32_t kKind = 0x7F0021;      // u32: 1 tcp, 2 udp, 3 icmp
const uint32_t kPort = 0x7F0022;      // u32
const uint32_t kHost = 0x7F0023;      // string
const uint32_t kLimit = 0x7F0024;     // u32, 0 = none
const uint32_t kNote = 0x7F0025;      // string
const uint32_t kScale = 0x7F0026;     // u32

class Rule;
void buildForm(ObjectWindow* w, Rule* r);
ObjectWindow* lastWindow = nullptr;

class Rule : public IObject {
public:
    struct Rec {
        string name;
        uint32_t kind;
        uint32_t port;
        string host;
        uint32_t limit;
        unsigned char enabled;
        string comment;
        string note;
        uint32_t scale;
    };
    Rec rec;

    Rule() { rec.kind = 1, rec.port = 0, rec.limit = 0, rec.enabled = 1, rec.scale = 0; }
    IPacker* getPacker() override { return packer(); }
    void* record() override { return &rec; }
    string toString() override { return rec.name; }
    string getName() override { return rec.name; }
    IWindow* createWindow() override
    {
        ObjectWindow* w = createObjectWindow(this, 0, false, false);
        buildForm(w, this);
        lastWindow = w;
        return w->getFrame();
    }

    static IPacker* packer()
    {
        static Reference<IPacker> p;
        if (!p) {
            p = createPacker();
            p->add(createStringPacker(member(offsetof(Rec, name), mbr_type_string), kName), 0x100);
            p->add(createU32Packer(u32(offsetof(Rec, kind)), kKind), 0x101);
            p->add(createU32Packer(u32(offsetof(Rec, port)), kPort), 0x102);
            p->add(createStringPacker(member(offsetof(Rec, host), mbr_type_string), kHost), 0x103);
            p->add(createU32Packer(u32(offsetof(Rec, limit)), kLimit), 0x104);
            p->add(createInvertedBoolPacker(member(offsetof(Rec, enabled), mbr_type_generic(1)), kDisabled),
                   OBJ_VALUE_ENABLED);
            p->add(createStringPacker(member(offsetof(Rec, comment), mbr_type_string), kComment),
                   OBJ_VALUE_COMMENT);
            p->add(createStringPacker(member(offsetof(Rec, note), mbr_type_string), kNote), 0x105);
            p->add(createU32Packer(u32(offsetof(Rec, scale)), kScale), 0x106);
        }
        return p;
    }
    static member u32(size_t at) { return member(at, mbr_type_generic(4)); }
    static void* create(const nv::message&) { return static_cast<IObject*>(new Rule); }
};

// A name that is not empty.
struct NotEmpty : Predicate {
    bool evaluate(void* a) override { return !static_cast<string*>(a)->empty(); }
};
struct Equals : Predicate {
    explicit Equals(uint32_t v) : v(v) {}
    bool evaluate(void* a) override { return *static_cast<uint32_t*>(a) == v; }
    uint32_t v;
};
NotEmpty notEmpty;
Equals isTcp(1);

// The views of the form, found again by the tests.
struct Form {
    IView* name;
    IView* kind;
    IView* port;
    IView* host;
    IView* limit;
    IView* note;
    IView* scale;
    VariantPane* variant;
    CollapsibleGroup* group;
} views;

Reference<NamedEnum> kinds()
{
    Reference<NamedEnum> e(new NamedEnum);
    e->add(1, "tcp");
    e->add(2, "udp");
    e->add(3, "icmp");
    return e;
}

// What the descriptor engine will do for such an object: a row per field, a variant
// part under the kind, a condition on the name, a collapsible group.
void buildForm(ObjectWindow* w, Rule* r)
{
    Rule::Rec& rec = r->rec;
    views.name = liveTextView(string("Name"), &rec.name, textConvertor(0, 64, false), 20);
    w->addView(string("name"), views.name, string());
    views.kind = radioView(string("Kind"), &rec.kind, kinds(), false);
    w->addView(string("kind"), views.kind, string());
    views.variant = w->addVariant(views.kind);
    views.variant->addValueCase({1, 2});
    views.port = textView(string("Port"), &rec.port, numberConvertor(10, 1, 65535, 0, 0), 8, 1);
    views.variant->addView(views.port, string("tcp/udp"));
    views.variant->addValueCase({3});
    views.host = textView(string("Host"), &rec.host, textConvertor(0, 64, false), 16, 1);
    views.variant->addView(views.host, string());
    // A note only for named rules (hidden while the name is empty), a scale only for tcp.
    ViewCondition* named = w->createCondition(true);
    named->addTerm(views.name, &notEmpty);
    views.note = textView(string("Note"), &rec.note, textConvertor(0, 64, false), 16, 1);
    w->addConditionalView(views.note, named, string());
    ViewCondition* tcp = w->createCondition(false);
    tcp->addTerm(views.kind, &isTcp);
    views.scale = textView(string("Scale"), &rec.scale, numberConvertor(10, 0, 65535, 0, 0), 8, 1);
    w->registerView(string("scale"), views.scale);
    w->addConditionalView(views.scale, tcp, string());
    views.group = w->addCollapsibleGroup(string("Advanced"), nullptr);
    IConvertor* limits = numberConvertor(10, 0, 1000, 0, 0);
    views.limit = textView(string("Limit"), &rec.limit, limits, 8, 1);
    views.group->addView(views.limit, string());
    views.group->addValue(limits, &rec.limit);
    w->loadAll();
}

std::string row(const char* name, uint32_t limit = 0)
{
    return std::string("{\"u32:STD_ID\":1,\"string:0xfe0010\":\"") + name +
           "\",\"u32:0x7f0021\":1,\"u32:0x7f0022\":80,\"string:0x7f0023\":\"\",\"u32:0x7f0024\":" +
           std::to_string(limit) +
           ",\"bool:0xfe000a\":false,\"string:0xfe0009\":\"first\",\"string:0x7f0025\":\"\",\"u32:0x7f0026\":"
           "4}";
}

std::vector<std::string> editErrors;
void recordEditError(const string& title, const nv::message&)
{
    editErrors.push_back(title.c_str());
}

class ObjectWindowPeer : public LinkE2E {
protected:
    void SetUp() override
    {
        LinkE2E::SetUp();
        ASSERT_NO_FATAL_FAILURE(loginAsAdmin());
        errors.clear();
        editErrors.clear();
        setErrorBoxMaker(recordError);
        setFormErrorShower(showBoxError);
        setEditErrorReporter(recordEditError);
        area = createMDIFrame();
        form = makeForm(Rect(Point(40, 30), Point(860, 700)), area);
        form->layout();
        ASSERT_TRUE(screen::bringToFront(form->getHandle()));
        host = new AreaHost(area);
        startWindowManager(host, getSettings(0, nullptr, 0));
        screen::settle();
    }
    void TearDown() override
    {
        stopWindowManager();
        if (form)
            form->destroy();
        screen::settle();
        if (map)
            map->close();
        map = nullptr;
        setErrorBoxMaker(nullptr);
        setFormErrorShower(nullptr);
        setEditErrorReporter(nullptr);
        lastWindow = nullptr;
        LinkE2E::TearDown();
    }

    void table(const std::string& rows, const std::string& extra = "")
    {
        ASSERT_TRUE(peer.ok("{\"cmd\":\"table\",\"path\":[20,12],\"rows\":[" + rows + "]" + extra + "}"));
        map = createObjectMap(&Rule::create, kPath, true, 0);
        map->activate(true);
        ASSERT_TRUE(pumpUntil([&] { return map->size() == 1 && map->policiesKnown(); }));
        rule = static_cast<Rule*>(map->findObject(1));
        ASSERT_TRUE(rule);
    }
    // The object's window, opened as the table opens it, and shown.
    ObjectWindow* open(IObject* o)
    {
        lastWindow = nullptr;
        openWindow(o, nullptr);
        ObjectWindow* w = lastWindow;
        if (w)
            pumpUntil([&] { return w->getFrame()->isVisible(); });
        screen::settle();
        return w;
    }

    ITextEdit* editOf(IView* v)
    {
        ViewBase* b = dynamic_cast<ViewBase*>(v);
        return b ? castTo<ITextEdit>(b->getWidget(), CAST_TEXT_EDIT) : nullptr;
    }
    std::string textOf(IView* v)
    {
        ITextEdit* e = editOf(v);
        return e ? std::string(e->getText().c_str()) : std::string("no edit");
    }
    // A click into the edit, everything in it selected, then the text typed over it.
    void typeInto(IView* v, const char* text)
    {
        ITextEdit* e = editOf(v);
        ASSERT_TRUE(e);
        // Rows shown a moment ago are placed once the form has been laid out again.
        screen::settle();
        ASSERT_TRUE(pumpUntil([&] { return e->isShown() && e->getBounds().width() > 0; }));
        screen::clickOn(e);
        ASSERT_TRUE(pumpUntil([&] { return e->hasFocus(); }));
        screen::pressKey(VK_HOME);
        screen::pressKey(VK_END, false, true);
        if (!*text)
            screen::pressKey(VK_DELETE);
        for (const char* c = text; *c; c++) {
            WORD vk = static_cast<WORD>(*c >= 'a' && *c <= 'z' ? *c - 'a' + 'A' : *c);
            screen::pressKey(*c == '.' ? VK_OEM_PERIOD : vk);
        }
        ASSERT_TRUE(pumpUntil([&] { return textOf(v) == text; })) << textOf(v);
    }
    void click(ObjectWindow* w, int id)
    {
        IWindow* b = w->getToolbar()->getButton(id);
        ASSERT_TRUE(b);
        ASSERT_TRUE(w->getToolbar()->isButtonVisible(id)) << id;
        screen::clickOn(b);
    }
    std::vector<ICheckBox*> radios()
    {
        IWindow* pane = static_cast<ViewBase*>(views.kind)->getWidget();
        std::vector<ICheckBox*> boxes;
        for (IWindow* c = pane->getChild(nullptr); c; c = pane->getChild(c))
            boxes.push_back(castTo<ICheckBox>(c, CAST_CHECK_BOX));
        return boxes;
    }

    // The peer's record: the sequence number of the first message after `since` with
    // that command and fields (-1 when none came within 5 s).
    long received(long cmd, const std::string& match, long since = 0, const char* path = "[20,12]",
                  const std::string& lacks = std::string())
    {
        std::string req =
            "{\"cmd\":\"wait\",\"event\":\"message\",\"timeout_ms\":0,\"since\":" + std::to_string(since) +
            ",\"path\":" + path + ",\"cmd_value\":" + std::to_string(cmd) + ",\"match\":{" + match + "}" +
            (lacks.empty() ? std::string() : ",\"lacks\":[" + lacks + "]") + "}";
        std::string reply;
        if (!pumpUntil([&] { return peer.ok(req, &reply); }, 5000))
            return -1;
        size_t at = reply.find("\"seq\":");
        return at == std::string::npos ? 0 : std::stol(reply.substr(at + 6));
    }
    // No message with that command after `since` (the loop runs a little first, so
    // whatever was on its way has gone out).
    bool noneSince(long cmd, long since)
    {
        screen::settle();
        pumpUntil([] { return false; }, 200);
        return peer.ok("{\"cmd\":\"wait\",\"event\":\"message\",\"timeout_ms\":0,\"absent\":true,\"since\":" +
                       std::to_string(since) + ",\"path\":[20,12],\"cmd_value\":" + std::to_string(cmd) +
                       "}");
    }
    // Waits for the box of that title and clicks its button; false when none came.
    bool answerBox(const char* title, int button)
    {
        HWND box = nullptr;
        if (!pumpUntil([&] { return (box = FindWindowA(nullptr, title)) != nullptr; }))
            return false;
        if (!screen::waitPainted(box))
            return false;
        IMessageBox* question = dynamic_cast<IMessageBox*>(IWindow::findWindow(box));
        if (!question)
            return false;
        Rect r = question->getButtonBounds(button);
        POINT p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(box, &p);
        screen::clickAt(Point(p.x, p.y));
        return pumpUntil([&] { return !IsWindow(box); });
    }
    // The router removes the rule and tells the client so.
    bool routerRemovesTheRule()
    {
        return peer.ok("{\"cmd\":\"table_notify\",\"path\":[20,12],\"objs\":[],\"dead\":[1]}");
    }
    bool closed(ObjectWindow*)
    {
        return pumpUntil([&] { return area->getPaneCount() == 0; });
    }

    Reference<MDIFrame> area;
    FormWindow* form = nullptr;
    Reference<AreaHost> host;
    Reference<ObjectMap> map;
    Rule* rule = nullptr;
};

TEST_F(ObjectWindowPeer, OkSendsOneSetWithTheEditsAndTheRouterAnswerComesBack)
{
    ASSERT_NO_FATAL_FAILURE(table(row("lan")));
    ObjectWindow* w = open(rule);
    ASSERT_TRUE(w);
    EXPECT_EQ(string("lan"), w->getFrame()->getText());
    EXPECT_EQ("lan", textOf(views.name));
    EXPECT_EQ("80", textOf(views.port));
    IToolbar* tb = w->getToolbar();
    for (int id :
         {OBJWIN_OK, OBJWIN_CANCEL, OBJWIN_APPLY, OBJWIN_DISABLE, OBJWIN_COMMENT, OBJWIN_COPY, OBJWIN_REMOVE})
        EXPECT_TRUE(tb->isButtonVisible(id)) << id;
    EXPECT_FALSE(tb->isButtonVisible(OBJWIN_ENABLE));
    EXPECT_FALSE(w->isEdited());

    ASSERT_NO_FATAL_FAILURE(typeInto(views.name, "wan"));
    ASSERT_NO_FATAL_FAILURE(typeInto(views.port, "8080"));
    EXPECT_TRUE(w->isEdited());
    ASSERT_NO_FATAL_FAILURE(click(w, OBJWIN_OK));
    // Exactly the two changed fields go out: the kind and the comment stay as they are.
    long set = received(CMD_SETOBJ, "\"u32:STD_ID\":1,\"string:0xfe0010\":\"wan\",\"u32:0x7f0022\":8080", 0,
                        "[20,12]", "\"u32:0x7f0021\",\"string:0xfe0009\"");
    ASSERT_GT(set, 0);
    EXPECT_TRUE(closed(w));
    // The router's notification brings the new values into the map's object.
    ASSERT_TRUE(pumpUntil([&] { return rule->rec.name == string("wan") && rule->rec.port == 8080; }));
    EXPECT_TRUE(noneSince(CMD_SETOBJ, set));
}

TEST_F(ObjectWindowPeer, ApplyKeepsTheWindowAFailedSetKeepsTheTextAndCancelSendsNothing)
{
    ASSERT_NO_FATAL_FAILURE(table(row("lan")));
    ObjectWindow* w = open(rule);
    ASSERT_TRUE(w);
    ASSERT_NO_FATAL_FAILURE(typeInto(views.name, "dmz"));
    ASSERT_NO_FATAL_FAILURE(click(w, OBJWIN_APPLY));
    long set = received(CMD_SETOBJ, "\"u32:STD_ID\":1,\"string:0xfe0010\":\"dmz\"");
    ASSERT_GT(set, 0);
    // Applied: reloaded from the object, no longer edited, still open.
    ASSERT_TRUE(pumpUntil([&] { return !w->isEdited() && rule->rec.name == string("dmz"); }));
    EXPECT_EQ(1u, area->getPaneCount());
    EXPECT_EQ("dmz", textOf(views.name));

    // The router refuses the next set: the window stays with the user's text.
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"table_fail\",\"path\":[20,12],\"cmd_value\":\"CMD_SETOBJ\","
                "\"error\":\"ERROR_NOTALLOWED\",\"errstr\":\"locked\",\"count\":1}"));
    ASSERT_NO_FATAL_FAILURE(typeInto(views.name, "guest"));
    ASSERT_NO_FATAL_FAILURE(click(w, OBJWIN_OK));
    long refused = received(CMD_SETOBJ, "\"string:0xfe0010\":\"guest\"", set);
    ASSERT_GT(refused, 0);
    ASSERT_TRUE(pumpUntil([&] { return !editErrors.empty(); }));
    EXPECT_EQ(1u, area->getPaneCount());
    EXPECT_EQ("guest", textOf(views.name));

    // An invalid port is reported before anything is sent.
    ASSERT_NO_FATAL_FAILURE(typeInto(views.port, "99999"));
    ASSERT_NO_FATAL_FAILURE(click(w, OBJWIN_OK));
    ASSERT_TRUE(pumpUntil([&] { return !errors.empty(); }));
    EXPECT_NE(std::string::npos, errors[0].find("Port")) << errors[0];
    EXPECT_TRUE(noneSince(CMD_SETOBJ, refused));

    // Cancel closes and sends nothing.
    ASSERT_NO_FATAL_FAILURE(click(w, OBJWIN_CANCEL));
    EXPECT_TRUE(closed(w));
    EXPECT_TRUE(noneSince(CMD_SETOBJ, refused));
    EXPECT_EQ(string("dmz"), rule->rec.name);
}

TEST_F(ObjectWindowPeer, DisableEnableAndRemoveGoToTheMap)
{
    ASSERT_NO_FATAL_FAILURE(table(row("lan")));
    ObjectWindow* w = open(rule);
    ASSERT_TRUE(w);
    ASSERT_NO_FATAL_FAILURE(click(w, OBJWIN_DISABLE));
    long set = received(CMD_SETOBJ, "\"u32:STD_ID\":1,\"bool:0xfe000a\":true");
    ASSERT_GT(set, 0);
    // The change comes back: Enable shows instead of Disable, the window stays.
    ASSERT_TRUE(pumpUntil([&] { return w->getToolbar()->isButtonVisible(OBJWIN_ENABLE); }));
    EXPECT_FALSE(w->getToolbar()->isButtonVisible(OBJWIN_DISABLE));
    EXPECT_EQ(1u, area->getPaneCount());
    screen::settle();
    ASSERT_NO_FATAL_FAILURE(click(w, OBJWIN_ENABLE));
    ASSERT_GT(received(CMD_SETOBJ, "\"u32:STD_ID\":1,\"bool:0xfe000a\":false", set), 0);
    ASSERT_TRUE(pumpUntil([&] { return w->getToolbar()->isButtonVisible(OBJWIN_DISABLE); }));

    screen::settle();
    ASSERT_NO_FATAL_FAILURE(click(w, OBJWIN_REMOVE));
    ASSERT_GT(received(CMD_REMOVEOBJ, "\"u32:STD_ID\":1"), 0);
    EXPECT_TRUE(closed(w));
    ASSERT_TRUE(pumpUntil([&] { return map->size() == 0; }));
}

// Disable with edits in the form asks first; "Yes" commits them and sends them with
// the new state in one set.
TEST_F(ObjectWindowPeer, DisableWithEditsAsksAndSendsThemTogether)
{
    ASSERT_NO_FATAL_FAILURE(table(row("lan")));
    ObjectWindow* w = open(rule);
    ASSERT_TRUE(w);
    ASSERT_NO_FATAL_FAILURE(typeInto(views.name, "wan"));
    ASSERT_NO_FATAL_FAILURE(click(w, OBJWIN_DISABLE));
    ASSERT_TRUE(answerBox("Request for commit", BOX_YES));
    long set = received(CMD_SETOBJ, "\"u32:STD_ID\":1,\"string:0xfe0010\":\"wan\",\"bool:0xfe000a\":true", 0,
                        "[20,12]", "\"u32:0x7f0021\",\"u32:0x7f0022\"");
    ASSERT_GT(set, 0);
    ASSERT_TRUE(pumpUntil([&] { return w->getToolbar()->isButtonVisible(OBJWIN_ENABLE) && !w->isEdited(); }));
    EXPECT_EQ(1u, area->getPaneCount());
    EXPECT_TRUE(noneSince(CMD_SETOBJ, set));
}

TEST_F(ObjectWindowPeer, TheVariantFollowsItsSelectorAndConditionsFollowTheTyping)
{
    ASSERT_NO_FATAL_FAILURE(table(row("lan")));
    ObjectWindow* w = open(rule);
    ASSERT_TRUE(w);
    std::vector<ICheckBox*> boxes = radios();
    ASSERT_EQ(3u, boxes.size());
    EXPECT_TRUE(views.port->isVisible());
    EXPECT_FALSE(views.host->isVisible());
    EXPECT_TRUE(views.scale->isEnabled());
    EXPECT_TRUE(views.note->isVisible());

    // icmp: the host row instead of the port, and the scale disabled.
    screen::clickOn(boxes[2]);
    ASSERT_TRUE(pumpUntil([&] { return views.variant->currentCase() == 1; }));
    EXPECT_FALSE(views.port->isVisible());
    EXPECT_TRUE(views.host->isVisible());
    EXPECT_FALSE(views.scale->isEnabled());
    ASSERT_NO_FATAL_FAILURE(typeInto(views.host, "gw.lan"));
    // udp: the port again (its own case), the scale still off; tcp turns it on.
    screen::clickOn(boxes[1]);
    ASSERT_TRUE(pumpUntil([&] { return views.variant->currentCase() == 0; }));
    EXPECT_TRUE(editOf(views.port)->isShown());
    EXPECT_FALSE(views.scale->isEnabled());
    screen::clickOn(boxes[0]);
    ASSERT_TRUE(pumpUntil([&] { return views.scale->isEnabled(); }));

    // An empty name hides the note; a letter brings it back.
    ASSERT_NO_FATAL_FAILURE(typeInto(views.name, ""));
    ASSERT_TRUE(pumpUntil([&] { return !views.note->isVisible(); }));
    EXPECT_FALSE(editOf(views.note)->isShown());
    ASSERT_NO_FATAL_FAILURE(typeInto(views.name, "x"));
    ASSERT_TRUE(pumpUntil([&] { return views.note->isVisible() && editOf(views.note)->isShown(); }));

    // OK sends the case shown (the port); the host typed in the other case stays out.
    ASSERT_NO_FATAL_FAILURE(click(w, OBJWIN_OK));
    ASSERT_GT(received(CMD_SETOBJ, "\"string:0xfe0010\":\"x\"", 0, "[20,12]", "\"string:0x7f0023\""), 0);
    EXPECT_TRUE(closed(w));
}

TEST_F(ObjectWindowPeer, AClosedGroupCommitsItsDefaultsAndAnOpenOneItsValues)
{
    ASSERT_NO_FATAL_FAILURE(table(row("lan", 30)));
    // The router's limit is set: the group opens by itself and counts as unedited.
    ObjectWindow* w = open(rule);
    ASSERT_TRUE(w);
    EXPECT_TRUE(views.group->isExpanded());
    EXPECT_FALSE(w->isEdited());
    EXPECT_EQ("30", textOf(views.limit));
    ASSERT_NO_FATAL_FAILURE(typeInto(views.limit, "50"));
    ASSERT_NO_FATAL_FAILURE(click(w, OBJWIN_APPLY));
    long set = received(CMD_SETOBJ, "\"u32:0x7f0024\":50");
    ASSERT_GT(set, 0);
    ASSERT_TRUE(pumpUntil([&] { return rule->rec.limit == 50 && !w->isEdited(); }));

    // Closed by a click on its header: the limit goes back to its default on OK.
    IWindow* header = nullptr;
    IWindow* rows = w->getPane()->getFieldPane();
    for (IWindow* c = rows->getChild(nullptr); c; c = rows->getChild(c))
        if (dynamic_cast<IHeader*>(c))
            header = c;
    ASSERT_TRUE(header);
    screen::clickOn(header);
    ASSERT_TRUE(pumpUntil([&] { return !views.group->isExpanded(); }));
    EXPECT_FALSE(views.limit->isVisible());
    EXPECT_TRUE(w->isEdited());
    ASSERT_NO_FATAL_FAILURE(click(w, OBJWIN_OK));
    ASSERT_GT(received(CMD_SETOBJ, "\"u32:0x7f0024\":0", set), 0);
    EXPECT_TRUE(closed(w));
}

TEST_F(ObjectWindowPeer, TheCommentWindowEditsTheComment)
{
    ASSERT_NO_FATAL_FAILURE(table(row("lan")));
    ObjectWindow* w = open(rule);
    ASSERT_TRUE(w);
    ASSERT_NO_FATAL_FAILURE(click(w, OBJWIN_COMMENT));
    ASSERT_TRUE(pumpUntil([&] { return area->getPaneCount() == 2 && findCommentWindow(rule); }));
    CommentWindow* c = findCommentWindow(rule);
    EXPECT_EQ(string("Comment for lan"), area->getPane(0)->getText());
    ITextEdit* e = castTo<ITextEdit>(c->getEditor(), CAST_TEXT_EDIT);
    ASSERT_TRUE(e);
    ASSERT_TRUE(pumpUntil([&] { return e->isShown(); }));
    EXPECT_EQ(string("first"), e->getText());
    // A user types at once: the editor has the focus without a click into it (not
    // the OK button, where a space closes the window and the rest of the text goes
    // into the form underneath).
    ASSERT_TRUE(pumpUntil([&] { return e->hasFocus(); }))
        << "the focus is on "
        << (IWindow::getFocusWindow() ? IWindow::getFocusWindow()->getText().c_str() : "nothing");
    // The same object's comment again: the same window.
    openCommentFor(rule);
    screen::settle();
    EXPECT_EQ(2u, area->getPaneCount());
    EXPECT_EQ(c, findCommentWindow(rule));
    // Loading is no edit: a change of the object before any typing shows.
    EXPECT_FALSE(c->isEdited());
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"table_notify\",\"path\":[20,12],\"objs\":[{\"u32:STD_ID\":1,"
                "\"string:0xfe0009\":\"first\",\"string:0xfe0010\":\"lan\"}]}"));
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"table_notify\",\"path\":[20,12],\"objs\":[{\"u32:STD_ID\":1,"
                "\"string:0xfe0009\":\"firs\"}]}"));
    ASSERT_TRUE(pumpUntil([&] { return e->getText() == string("firs"); })) << e->getText().c_str();
    EXPECT_FALSE(c->isEdited());

    screen::clickOn(e);
    ASSERT_TRUE(pumpUntil([&] { return e->hasFocus(); }));
    screen::pressKey(VK_END);
    screen::pressKey('T');
    screen::pressKey('2');
    ASSERT_TRUE(pumpUntil([&] { return e->getText() == string("first2"); }));
    EXPECT_TRUE(c->isEdited());
    // A change of the object meanwhile leaves the user's text alone.
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"table_notify\",\"path\":[20,12],\"objs\":[{\"u32:STD_ID\":1,"
                "\"string:0xfe0009\":\"router\"}]}"));
    ASSERT_TRUE(pumpUntil([&] { return rule->rec.comment == string("router"); }));
    EXPECT_EQ(string("first2"), e->getText());
    IWindow* okButton = c->getToolbar()->getButton(0);
    screen::clickOn(okButton);
    ASSERT_GT(received(CMD_SETOBJ, "\"u32:STD_ID\":1,\"string:0xfe0009\":\"first2\""), 0);
    ASSERT_TRUE(pumpUntil([&] { return area->getPaneCount() == 1 && !findCommentWindow(rule); }));
}

TEST_F(ObjectWindowPeer, CopyOpensANewObjectsWindowWhoseOkAddsIt)
{
    ASSERT_NO_FATAL_FAILURE(table(row("lan")));
    ObjectWindow* w = open(rule);
    ASSERT_TRUE(w);
    lastWindow = nullptr;
    ASSERT_NO_FATAL_FAILURE(click(w, OBJWIN_COPY));
    ASSERT_TRUE(pumpUntil([&] { return lastWindow && area->getPaneCount() == 2; }));
    ObjectWindow* copy = lastWindow;
    EXPECT_FALSE(copy->getObject()->hasID());
    ASSERT_TRUE(pumpUntil([&] { return copy->getFrame()->isVisible(); }));
    screen::settle();
    EXPECT_EQ("lan", textOf(views.name));  // the form of the copy
    EXPECT_FALSE(copy->isEdited());
    // Not added yet: it cannot be enabled or disabled.
    ASSERT_NO_FATAL_FAILURE(click(copy, OBJWIN_DISABLE));
    ASSERT_TRUE(answerBox("lan Error", BOX_OK));
    EXPECT_TRUE(noneSince(CMD_SETOBJ, 0));
    ASSERT_NO_FATAL_FAILURE(typeInto(views.name, "lan2"));
    ASSERT_NO_FATAL_FAILURE(click(copy, OBJWIN_OK));
    ASSERT_GT(received(CMD_ADDOBJ, "\"string:0xfe0010\":\"lan2\",\"u32:0x7f0022\":80"), 0);
    ASSERT_TRUE(pumpUntil([&] { return map->size() == 2 && area->getPaneCount() == 1; }));
}

TEST_F(ObjectWindowPeer, ARemovalWhileEditedOffersACopyAndNeverSetsTheOldObject)
{
    ASSERT_NO_FATAL_FAILURE(table(row("lan")));
    ObjectWindow* w = open(rule);
    ASSERT_TRUE(w);
    ASSERT_NO_FATAL_FAILURE(typeInto(views.name, "kept"));
    ASSERT_TRUE(routerRemovesTheRule());
    ASSERT_TRUE(answerBox("lan was removed", BOX_YES));
    EXPECT_FALSE(w->getObject()->hasID());
    EXPECT_EQ("kept", textOf(views.name));
    ASSERT_NO_FATAL_FAILURE(click(w, OBJWIN_OK));
    long add = received(CMD_ADDOBJ, "\"string:0xfe0010\":\"kept\"");
    ASSERT_GT(add, 0);
    EXPECT_TRUE(noneSince(CMD_SETOBJ, 0));
    EXPECT_TRUE(closed(w));
}

// The router removes the object while "Request for commit" waits for an answer: neither
// answer sends anything for the removed object unless the user chose to make a copy.
TEST_F(ObjectWindowPeer, ARemovalWhileTheDisableQuestionWaitsSendsNothing)
{
    ASSERT_NO_FATAL_FAILURE(table(row("lan")));
    ObjectWindow* w = open(rule);
    ASSERT_TRUE(w);
    ASSERT_NO_FATAL_FAILURE(typeInto(views.name, "kept"));
    ASSERT_NO_FATAL_FAILURE(click(w, OBJWIN_DISABLE));
    ASSERT_TRUE(pumpUntil([&] { return FindWindowA(nullptr, "Request for commit") != nullptr; }));
    ASSERT_TRUE(routerRemovesTheRule());
    HWND removed = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (removed = FindWindowA(nullptr, "lan was removed")) != nullptr; }));
    // The user moves the second box off the first one and answers the first.
    RECT r;
    GetWindowRect(removed, &r);
    SetWindowPos(removed, nullptr, r.left, r.top + 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(answerBox("Request for commit", BOX_NO));
    ASSERT_TRUE(answerBox("lan was removed", BOX_NO));
    EXPECT_TRUE(closed(w));
    EXPECT_TRUE(noneSince(CMD_ADDOBJ, 0)) << "the removed object was not made again";
    EXPECT_TRUE(noneSince(CMD_SETOBJ, 0));
}

TEST_F(ObjectWindowPeer, ARemovalOfAnUneditedObjectClosesItsWindow)
{
    ASSERT_NO_FATAL_FAILURE(table(row("lan")));
    ObjectWindow* w = open(rule);
    ASSERT_TRUE(w);
    ASSERT_TRUE(routerRemovesTheRule());
    EXPECT_TRUE(closed(w));
}

// A sub-object of the rule that the router keeps at a path of its own: its requests
// carry the rule's id, and its fields land in a view group of its own.
TEST_F(ObjectWindowPeer, AHeldSubObjectIsFetchedUnderTheObjectsId)
{
    ASSERT_NO_FATAL_FAILURE(table(row("lan")));
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"job\",\"path\":[22,4],\"kind\":\"object\",\"fields\":"
                "{\"string:STD_NAME\":\"resolver\",\"u32:0x10002\":53}}"));
    ObjectWindow* w = createObjectWindow(rule, OBJECT_PANE_STACK, false, false);
    buildForm(w, rule);
    const uint32_t path[] = {22, 4, 0xFFFFFFFF};
    Reference<Item> sub(new Item);
    EXPECT_EQ(static_cast<IObject*>(rule), w->attachHolder(sub, path, kNoObjectId));
    IView* subName = textView(string("Resolver"), &sub->rec.name, textConvertor(0, 32, false), 12, 1);
    w->addView(string("name"), subName, string());
    EXPECT_EQ(subName, w->findView(sub, string("name")));
    EXPECT_EQ(views.name, w->findView(nullptr, string("name")));
    IWindow* frame = w->getFrame();
    area->add(frame);
    frame->setBounds(nullptr, Rect(Point(10, 10), Point(700, 560)), 0);
    frame->setVisible(true);
    w->loadAll();
    ASSERT_GT(received(CMD_GET, "\"u32:STD_ID\":1", 0, "[22,4]"), 0);
    ASSERT_TRUE(pumpUntil([&] { return textOf(subName) == "resolver"; })) << textOf(subName);
    EXPECT_EQ("lan", textOf(views.name));
    w->close();
    EXPECT_TRUE(closed(w));
}

using RuleNameColumn = RecordNameColumn<Rule>;

// The road of one edit from the table: a double click on the row opens the object's
// window, two fields are edited, OK sends one set, and the router's notification
// brings the row its new name.
TEST_F(ObjectWindowPeer, ADoubleClickedRowOpensItsWindowAndTheRowFollowsTheEdit)
{
    ASSERT_NO_FATAL_FAILURE(table(row("lan")));
    setProducerWindowOpener([](IWindowProducer* p, void* context) { openWindow(p, context); });
    TablePaneWindow* tw = createTableWindow(string("Rules"), false);
    IWindow* pane = castTo<IWindow>(tw, CAST_WINDOW);
    area->add(pane);
    pane->setBounds(nullptr, Rect(Point(10, 10), Point(500, 300)), 0);
    pane->setVisible(true);
    area->activate(pane);
    tw->addColumn(new RuleNameColumn, string("Name"), 160, string(), true, nullptr, false);
    tw->setMap(map);
    ::TableWindow* t = dynamic_cast<::TableWindow*>(tw->getTable());
    ASSERT_TRUE(t);
    ASSERT_TRUE(pumpUntil([&] { return t->model().rowCount() == 1; }));
    screen::settle();

    POINT pt = {40, t->dataTop() + t->model().rowHeight() / 2};
    ClientToScreen(t->getHandle(), &pt);
    Point at(pt.x, pt.y);
    lastWindow = nullptr;
    screen::mouseSteps({{screen::Mouse::Move, at},
                        {screen::Mouse::LeftDown, at, false},
                        {screen::Mouse::LeftUp, at, false},
                        {screen::Mouse::LeftDown, at, false},
                        {screen::Mouse::LeftUp, at, false}});
    ASSERT_TRUE(pumpUntil([&] { return lastWindow && area->getPaneCount() == 2; }));
    ObjectWindow* w = lastWindow;
    ASSERT_TRUE(pumpUntil([&] { return w->getFrame()->isVisible(); }));
    ASSERT_NO_FATAL_FAILURE(typeInto(views.name, "wan"));
    ASSERT_NO_FATAL_FAILURE(typeInto(views.port, "443"));
    ASSERT_NO_FATAL_FAILURE(click(w, OBJWIN_OK));
    long set = received(CMD_SETOBJ, "\"u32:STD_ID\":1,\"string:0xfe0010\":\"wan\",\"u32:0x7f0022\":443");
    ASSERT_GT(set, 0);
    ASSERT_TRUE(pumpUntil([&] { return area->getPaneCount() == 1; }));
    ASSERT_TRUE(pumpUntil(
        [&] { return std::string(RuleNameColumn::name(t->model().rowObject(0)).c_str()) == "wan"; }));
    EXPECT_TRUE(noneSince(CMD_SETOBJ, set));
    setProducerWindowOpener(nullptr);
}

}  // namespace
