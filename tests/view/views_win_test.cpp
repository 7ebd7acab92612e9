// The widget-bound views on real windows: load, edit and commit round trips, label
// colours, the kept behaviours of disabled views, and the IPv4-address view's host-name
// look-ups (run through with_hosts.sh: names come from a private hosts file).
#include <gtest/gtest.h>
#include <winsock2.h>

#include "api/connection/login_info.h"
#include "tests/object/test_objects.h"
#include "tests/toolkit/screen.h"
#include "tests/view/fake_view.h"
#include "tests/widget/widget_fixture.h"
#include "vuz/convertor/address.h"
#include "vuz/convertor/number.h"
#include "vuz/convertor/text.h"
#include "vuz/panes/stack_pane.h"
#include "vuz/view/check_box_view.h"
#include "vuz/view/default_value_view.h"
#include "vuz/view/display_view.h"
#include "vuz/view/ip_address_view.h"
#include "vuz/view/text_view.h"
#include "vuz/view/view_base.h"
#include "vuz/view/view_group.h"
#include "vuz/view/view_label.h"
#include "vuz/widget/check_box.h"
#include "vuz/persist/message.h"
#include "vuz/persist/pack.h"
#include "vuz/persist/persistent.h"
#include "vuz/widget/field_pane.h"
#include "vuz/view/multi_view.h"
#include "tests/view/list_row_source.h"
#include "vuz/convertor/accessor.h"

using namespace widgettest;

namespace {

class Views : public ::testing::Test {
protected:
    void SetUp() override
    {
        board = createStackPane(4, Insets(4, 4, 4, 4));
        form = makeForm(Rect(Point(60, 60), Point(420, 420)), board);
        screen::bringToFront(form->getHandle());
        screen::settle();
    }
    void TearDown() override
    {
        form->destroy();
        screen::pumpUntil([] { return pendingHostLookups() == 0; }, 5000);
        screen::settle();
    }
    // Places the view's label and widget on the form, as a form would, and loads it.
    void place(IView* v)
    {
        IWindow* label = v->createLabel();
        if (label)
            board->add(label);
        IWindow* w = v->createWidget(label);
        if (w && w != VIEW_WHOLE_ROW)
            board->add(w);
        form->layout();
        board->layout();
        v->load();
    }
    static Color labelColour(IView* v, IWindow* label) { return label->getForeground(); }

    IWindow* board;
    FormWindow* form;
};

// Types the text over the edit's whole content, as the keyboard would.
void type(ITextEdit* e, char const* text)
{
    e->requestFocus();
    e->setSelection(0, static_cast<int>(e->getText().size()));
    if (!*text)
        e->clear();
    for (char const* c = text; *c; ++c)
        e->onChar(*c, 0);
}

vector<unsigned int> NumberRowsList()
{
    vector<unsigned int> v;
    v.push_back(22);
    v.push_back(443);
    return v;
}

ITextEdit* addressEdit(IView* v)
{
    ViewBase* b = dynamic_cast<ViewBase*>(v);
    return b ? castTo<ITextEdit>(b->getWidget(), CAST_TEXT_EDIT) : nullptr;
}

ITextEdit* editOf(IView* v)
{
    return static_cast<TextView*>(v)->getEdit();
}

TEST_F(Views, TextViewRoundTripAndLabelStates)
{
    uint32_t number = 42;
    Reference<IView> v(textView(string("MTU"), &number, numberConvertor(10, 1, 1500, 0, 1500), 6, 1));
    IWindow* label = v->createLabel();
    board->add(label);
    board->add(v->createWidget(label));
    v->load();
    ITextEdit* e = editOf(v);
    EXPECT_EQ(string("42"), e->getText());
    EXPECT_FALSE(v->isModified());
    EXPECT_TRUE(v->isValid());
    EXPECT_EQ(SysColor(COLOR_WINDOWTEXT), label->getForeground());

    type(e, "1400");  // typed: changed, acceptable
    EXPECT_TRUE(v->isModified());
    EXPECT_EQ(Color(0, 0, 255), label->getForeground());
    EXPECT_TRUE(v->update());  // left as typed
    EXPECT_EQ(string("1400"), e->getText());

    type(e, "99999");  // out of bounds: red
    EXPECT_FALSE(v->isValid());
    EXPECT_EQ(Color(255, 0, 0), label->getForeground());
    string caption, text;
    v->errorText(caption, text);
    EXPECT_EQ(string("Wrong MTU"), caption);
    EXPECT_EQ(0u, text.find("Error in MTU - "));
    EXPECT_NE(nullptr, strstr(text.c_str(), " expected!"));

    type(e, "1400");
    v->commit();
    EXPECT_EQ(1400u, number);
    EXPECT_FALSE(v->isModified());
    EXPECT_EQ(SysColor(COLOR_WINDOWTEXT), label->getForeground());

    // Disabled twice, enabled once: still disabled; commit reloads the stored value.
    v->disable();
    v->disable();
    EXPECT_EQ(SysColor(COLOR_GRAYTEXT), label->getForeground());
    v->enable();
    EXPECT_FALSE(v->isEnabled());
    number = 576;  // the object changed: a disabled view still shows it
    v->load();
    EXPECT_EQ(string("576"), e->getText());
    e->setText(string("1000"));  // not counted as an edit while disabled
    v->commit();
    EXPECT_EQ(576u, number);
    EXPECT_EQ(string("576"), e->getText());
    v->enable();
    EXPECT_TRUE(v->isEnabled());

    // Hidden: not written, reloaded.
    v->hide();
    type(e, "700");
    v->commit();
    EXPECT_EQ(576u, number);
    v->show();
    EXPECT_TRUE(e->isVisible());
}

struct Counter : EventListener {
    int calls = 0;
    void onEvent(IEvent*) override { ++calls; }
};

TEST_F(Views, LiveTextViewFollowsTypingAndMaskedViewMasks)
{
    string name("ether1");
    Reference<IView> live(liveTextView(string("Name"), &name, textConvertor(0, 64, false), 12));
    Reference<Counter> heard(new Counter);
    live->addListener(heard);
    place(live);
    EXPECT_EQ(1, heard->calls);
    EXPECT_EQ(string("ether1"), *static_cast<string*>(live->value()));
    type(editOf(live), "wan");
    EXPECT_EQ(string("wan"), *static_cast<string*>(live->value()));
    EXPECT_EQ(string("ether1"), name);  // the record changes only on commit
    EXPECT_GE(heard->calls, 4);
    live->removeListener(heard);
    live->commit();
    EXPECT_EQ(string("wan"), name);

    string key("abc");
    Reference<IView> masked(maskedTextView(string("Key"), &key));
    place(masked);
    EXPECT_EQ(string("abc"), editOf(masked)->getText());
    masked->commit();
    EXPECT_EQ(string("abc"), key);
}

TEST_F(Views, TwoViewsShareOneLabel)
{
    uint32_t a = 1, b = 2;
    Reference<IView> va(textView(string("Range"), &a, numberConvertor(10, 0, 10, 0, 0), 4, 1));
    Reference<IView> vb(textView(string("Range"), &b, numberConvertor(10, 0, 10, 0, 0), 4, 1));
    IWindow* label = va->createLabel();
    board->add(label);
    board->add(va->createWidget(label));
    board->add(vb->createWidget(label));
    va->load();
    vb->load();
    type(editOf(vb), "77");  // b invalid, a unchanged: red
    EXPECT_EQ(Color(255, 0, 0), label->getForeground());
    va->disable();
    EXPECT_EQ(Color(255, 0, 0), label->getForeground());  // b still enabled
    vb->disable();
    EXPECT_EQ(SysColor(COLOR_GRAYTEXT), label->getForeground());
    vb->enable();
    EXPECT_EQ(Color(255, 0, 0), label->getForeground());
}

TEST_F(Views, CheckBoxNegationAndPairViews)
{
    bool on = true;
    Reference<IView> box(checkBoxView(string("Enabled"), &on));
    place(box);
    EXPECT_FALSE(box->isModified());
    // Round trip without changes writes the same value back.
    box->commit();
    EXPECT_TRUE(on);

    bool negate = true;
    uint32_t port = 80;
    Reference<IView> inner(textView(string("Port"), &port, numberConvertor(10, 0, 65535, 0, 0), 6, 1));
    Reference<IView> nv(notView(&negate, inner));
    place(nv);
    EXPECT_FALSE(nv->isModified());
    nv->commit();
    EXPECT_TRUE(negate);
    type(editOf(inner), "8080");
    EXPECT_TRUE(nv->isModified());
    // Kept on purpose: a disabled (and visible) negation view clears its flag.
    nv->disable();
    nv->commit();
    EXPECT_FALSE(negate);
    EXPECT_EQ(80u, port);  // the disabled inner view reloads instead of writing
    nv->enable();

    uint32_t low = 1, high = 9;
    Reference<IView> pa(textView(string("From"), &low, numberConvertor(10, 0, 100, 0, 0), 4, 1));
    Reference<IView> pb(textView(string("To"), &high, numberConvertor(10, 0, 100, 0, 0), 4, 1));
    Reference<IView> pair(pairView(string("Range"), pa, pb, string("-")));
    place(pair);
    EXPECT_TRUE(pair->isValid());
    type(editOf(pb), "500");
    EXPECT_FALSE(pair->isValid());
    string caption, text;
    pair->errorText(caption, text);
    EXPECT_EQ(string("Wrong To"), caption);
    type(editOf(pa), "abc");
    pair->errorText(caption, text);
    EXPECT_EQ(string("Wrong From"), caption);
    type(editOf(pa), "5");
    type(editOf(pb), "50");
    pair->commit();
    EXPECT_EQ(5u, low);
    EXPECT_EQ(50u, high);
}

TEST_F(Views, CheckBoxViewColoursItsText)
{
    bool on = false;
    Reference<IView> v(checkBoxView(string("Enabled"), &on));
    IWindow* w = v->createWidget(nullptr);
    board->add(w);
    v->load();
    ICheckBox* cb = castTo<ICheckBox>(w, CAST_CHECK_BOX);
    IStatic* text = castTo<IStatic>(w, CAST_STATIC);
    ASSERT_TRUE(cb && text);
    EXPECT_EQ(string("Enabled"), cb->getCaption());
    EXPECT_EQ(SysColor(COLOR_WINDOWTEXT), w->getForeground());
    // A click toggles it: blue and modified; commit writes it and clears both.
    form->layout();
    board->layout();
    screen::settle();
    // A click, as the box receives it (in its parent's coordinates).
    Rect b = w->getBounds();
    Point p((b.left + b.right) / 2, (b.top + b.bottom) / 2);
    w->onLButtonDown(0, p);
    w->onLButtonUp(0, p);
    ASSERT_TRUE(v->isModified());
    EXPECT_TRUE(cb->isChecked());
    v->commit();
    EXPECT_TRUE(on);
    EXPECT_FALSE(v->isModified());
    v->disable();
    EXPECT_FALSE(v->isEnabled());
    v->commit();  // disabled: reloads
    EXPECT_FALSE(v->isModified());
    v->enable();
}

TEST_F(Views, DefaultValueViewKeptBehaviourAndSwitching)
{
    unsigned char presence = 0;
    uint32_t mtu = 1500;
    Reference<IView> inner(textView(string("MTU"), &mtu, numberConvertor(10, 64, 9000, 0, 1500), 6, 1));
    Reference<IView> v(defaultValueView(&presence, string("MTU"), inner, string("bytes"), nullptr));
    place(v);
    EXPECT_EQ(&presence, v->cast(CAST_VIEW_211));
    EXPECT_FALSE(v->isModified());
    v->commit();  // unchanged round trip
    EXPECT_EQ(0, presence);

    // Provide a value through the view (as its button does), type it, apply.
    presence = 1;
    v->load();
    type(editOf(inner), "1400");
    v->commit();
    EXPECT_EQ(1, presence);
    EXPECT_EQ(1400u, mtu);

    // Kept on purpose: a disabled optional value is set to its default on commit.
    v->disable();
    v->commit();
    EXPECT_EQ(0, presence);
    v->enable();
}

TEST_F(Views, DisplayViewsNeverWriteAndEndLinesWithCrLf)
{
    EXPECT_EQ(string("a\r\nb\r\nc"), toCrLf(string("a\nb\r\nc")));
    EXPECT_EQ(string("\r\n"), toCrLf(string("\n")));
    string s("first\nsecond\r\n");
    Reference<IView> v(widgetView(string("Notes"), &s, textConvertor(0, 0xFFFFFFFFu, false), 20, 4, false));
    place(v);
    ITextEdit* e = castTo<ITextEdit>(v, CAST_TEXT_EDIT);
    ASSERT_TRUE(e);
    EXPECT_EQ(string("first\r\nsecond\r\n"), e->getText());
    EXPECT_EQ(nullptr, v->createWidget(nullptr));  // only the first call makes one
    v->commit();
    EXPECT_EQ(string("first\nsecond\r\n"), s);
    EXPECT_FALSE(v->isModified());

    // An empty name: the widget stands where the label goes, createWidget gives null.
    string t("x");
    Reference<IView> whole(widgetView(string(), &t, textConvertor(0, 0xFFFFFFFFu, false), 0, 0, false));
    IWindow* w = whole->createLabel();
    EXPECT_NE(nullptr, w);
    EXPECT_EQ(nullptr, whole->createWidget(w));
    board->add(w);
    whole->load();
    EXPECT_EQ(string("x"), w->getText());
}

TEST_F(Views, SecretViewsMaskAndWriteOnlyChanges)
{
    string secret("s3cret");
    Reference<IView> v(hideSecretView(string("Password"), &secret, textConvertor(0, 64, false)));
    place(v);
    ICheckBox* hide = castTo<ICheckBox>(v, CAST_CHECK_BOX);
    ASSERT_TRUE(hide);
    EXPECT_TRUE(hide->isChecked());
    EXPECT_TRUE(hide->isEnabled());
    v->commit();
    EXPECT_EQ(string("s3cret"), secret);
}

TEST_F(Views, HideBoxIsRememberedPerView)
{
    string secret("s3cret");
    struct Case {
        const char* stored;  // null: no entry
        unsigned length;
        bool ticked;
    } cases[] = {
        {"\0\0\0\0", 4, false},  // a 4-byte 0: unticked
        {"\1\0\0\0", 4, true},
        {"\0\0", 2, true},  // another length is ignored
        {nullptr, 0, true},
    };
    for (const Case& c : cases) {
        Reference<IView> v(hideSecretView(string("Password"), &secret, textConvertor(0, 64, false)));
        place(v);
        Reference<IMessage> record(createMessage());
        if (c.stored)
            record->set(string("Password"), string(c.stored, c.length));
        IPersistent* p = castTo<IPersistent>(v, CAST_PERSISTENT);
        ASSERT_TRUE(p);
        p->load(record);
        ICheckBox* hide = castTo<ICheckBox>(v, CAST_CHECK_BOX);
        EXPECT_EQ(c.ticked, hide->isChecked()) << c.length;
        Reference<IMessage> saved(createMessage());
        p->save(saved, 0);
        unsigned value = 7;
        EXPECT_TRUE(unpackData(saved->get(string("Password")), value));
        EXPECT_EQ(c.ticked ? 1u : 0u, value);
        v->hide();  // only a shown view is saved
        Reference<IMessage> none(createMessage());
        p->save(none, 0);
        EXPECT_EQ(nullptr, none->get(string("Password")));
    }
}

// A router row unpacked into an object's record, shown by a group of views, applied and
// packed again: unchanged views send the same values back, an edited one its new value.
TEST_F(Views, PackedRecordRoundTripThroughAGroup)
{
    nv::message row = itemRow("ether1", 1500);
    row.setString(nv::keyOf(kItemComment, TAG_STRING), string("uplink\nsecond line"));
    row.setBool(nv::keyOf(kItemDisabled, TAG_BOOL), false);
    Reference<Item> item(new Item);
    Item::packer()->unpack(row, item->record());
    nv::message before;
    Item::packer()->pack(before, item->record());

    Reference<ViewGroup> group(createViewGroup(item, nullptr));
    IView* name = textView(string("Name"), &item->rec.name, textConvertor(1, 64, false), 12, 1);
    IView* number = textView(string("MTU"), &item->rec.number, numberConvertor(10, 64, 9000, 0, 1500), 6, 1);
    IView* enabled = checkBoxView(string("Enabled"), reinterpret_cast<bool*>(&item->rec.enabled));
    IView* comment = framedTextView(string("Comment"), &item->rec.comment, true);
    for (IView* v : {name, number, enabled, comment}) {
        group->add(nullptr, v);
        IWindow* label = v->createLabel();
        if (label)
            board->add(label);
        IWindow* w = v->createWidget(label);
        if (w && w != VIEW_WHOLE_ROW)
            board->add(w);
    }
    group->loadAll();
    string caption, text;
    ASSERT_TRUE(group->validate(caption, text));
    EXPECT_FALSE(group->anyModified());
    group->commitAll();
    nv::message after;
    Item::packer()->pack(after, item->record());
    EXPECT_EQ(before.getString(nv::keyOf(kItemName, TAG_STRING), string()),
              after.getString(nv::keyOf(kItemName, TAG_STRING), string()));
    EXPECT_EQ(before.getU32(nv::keyOf(kItemNumber, TAG_U32), 0),
              after.getU32(nv::keyOf(kItemNumber, TAG_U32), 0));
    EXPECT_EQ(before.getBool(nv::keyOf(kItemDisabled, TAG_BOOL), true),
              after.getBool(nv::keyOf(kItemDisabled, TAG_BOOL), true));
    EXPECT_EQ(string("uplink\nsecond line"), after.getString(nv::keyOf(kItemComment, TAG_STRING), string()));

    type(editOf(number), "1400");
    EXPECT_TRUE(group->anyModified());
    ASSERT_TRUE(group->validate(caption, text));
    group->commitAll();
    nv::message edited;
    Item::packer()->pack(edited, item->record());
    EXPECT_EQ(1400u, edited.getU32(nv::keyOf(kItemNumber, TAG_U32), 0));
    EXPECT_EQ(string("ether1"), edited.getString(nv::keyOf(kItemName, TAG_STRING), string()));
}

// A user whose policy forces hidden passwords cannot untick "Hide".
TEST_F(Views, ForcedHiddenPasswordsKeepTheBoxTicked)
{
    nv::message info;
    info.setU32(0x0800000B, POLICY_HIDE_PASSWORDS);
    getLogin()->setSession(string("u"), string("p"), info);
    getLogin()->login(string("u"), string("p"), nullptr);
    ASSERT_TRUE(policyForcesHiddenPasswords());
    string secret("s3cret");
    Reference<IView> v(hideSecretView(string("Password"), &secret, textConvertor(0, 64, false)));
    place(v);
    ICheckBox* hide = castTo<ICheckBox>(v, CAST_CHECK_BOX);
    ASSERT_TRUE(hide);
    EXPECT_TRUE(hide->isChecked());
    EXPECT_FALSE(hide->isEnabled());
    v->enable();
    EXPECT_FALSE(hide->isEnabled());
    // Nor does a stored "shown" entry untick it.
    Reference<IMessage> record(createMessage());
    record->set(string("Password"), packData(0u));
    castTo<IPersistent>(v, CAST_PERSISTENT)->load(record);
    EXPECT_TRUE(hide->isChecked());
    getLogin()->setSession(string("u"), string("p"), nv::message());
    getLogin()->login(string("u"), string("p"), nullptr);
    EXPECT_FALSE(policyForcesHiddenPasswords());
}

// One form with every view kind, on screen: an invalid field's label is red, an
// edited one's blue, the rest in the window text colour.
TEST_F(Views, EveryViewKindOnOneForm)
{
    vector<Reference<IView>> views;
    auto put = [&](IView* v) {
        views.push_back(Reference<IView>(v));
        IWindow* label = v->createLabel();
        if (label)
            board->add(label);
        IWindow* w = v->createWidget(label);
        if (w && w != VIEW_WHOLE_ROW)
            board->add(w);
        return v;
    };
    uint32_t mtu = 1500, bad = 1500, address = 0x0101a8c0, low = 1, high = 9, port = 80, timeout = 30;
    bool on = true, negate = false;
    unsigned char presence = 0;
    string secret("s3cret"), notes("first line\nsecond line"), status("running");
    vector<unsigned int> ports = NumberRowsList();
    IView* edited = put(textView(string("MTU"), &mtu, numberConvertor(10, 64, 9000, 0, 1500), 6, 1));
    IView* invalid = put(textView(string("MRU"), &bad, numberConvertor(10, 64, 9000, 0, 1500), 6, 1));
    put(ipAddressView(string("Gateway"), &address, ipConvertor(0)));
    put(checkBoxView(string("Enabled"), &on));
    put(notView(&negate, textView(string("Port"), &port, numberConvertor(10, 0, 65535, 0, 0), 6, 1)));
    put(pairView(string("Range"), textView(string("From"), &low, numberConvertor(10, 0, 100, 0, 0), 4, 1),
                 textView(string("To"), &high, numberConvertor(10, 0, 100, 0, 0), 4, 1), string("-")));
    put(defaultValueView(&presence, string("Timeout"),
                         textView(string("Timeout"), &timeout, numberConvertor(10, 0, 100000, 0, 0), 6, 1),
                         string("s"), nullptr));
    put(hideSecretView(string("Password"), &secret, textConvertor(0, 64, false)));
    put(widgetView(string("Status"), &status, textConvertor(0, 0xFFFFFFFFu, false), 12, 0, false));
    put(framedTextView(string("Notes"), &notes, true));
    IView* list = put(
        multiView(string("Ports"), &ports, arrayAccessor(0), new NumberRows, -1, 4, false, nullptr, nullptr));
    form->layout();
    board->layout();
    for (Reference<IView>* v = views.begin(); v != views.end(); ++v)
        (*v)->load();
    type(editOf(edited), "1400");
    type(editOf(invalid), "5");
    // A relayout of the content may ask the bare test frame for its preferred size.
    form->setBounds(nullptr, Rect(Point(60, 60), Point(420, 620)), 0);
    form->layout();
    board->layout();
    screen::settle();
    RECT wr;
    GetWindowRect(form->getHandle(), &wr);
    screen::Capture c =
        screen::captureScreen(Rect(Point(wr.left, wr.top), Point(wr.right - wr.left, wr.bottom - wr.top)));
    EXPECT_GT(c.count(0xFF0000), 10u);  // the invalid field's label
    EXPECT_GT(c.count(0x0000FF), 10u);  // the edited field's label
    EXPECT_EQ(2, multiViewRowCount(list));

    // The window can go before the views are let go (a form closed while something still
    // holds its views): none may reach its destroyed widgets on the way out.
    form->destroy();
    screen::settle();
    views.clear();
    board = createStackPane(4, Insets(4, 4, 4, 4));
    form = makeForm(Rect(Point(60, 60), Point(420, 420)), board);
}

struct Done : EventListener {
    int calls = 0;
    void onEvent(IEvent*) override { ++calls; }
};

class AddressViews : public Views {
protected:
    static void SetUpTestSuite()
    {
        WSADATA d;
        WSAStartup(MAKEWORD(1, 1), &d);
    }
};

TEST_F(AddressViews, HostNameResolvesThroughTheGroup)
{
    uint32_t address = inet_addr("192.0.2.1");
    Reference<IView> v(ipAddressView(string("Gateway"), &address, ipConvertor(0)));
    place(v);
    Reference<ViewGroup> group(createViewGroup(nullptr, nullptr));
    group->add("gateway", v);
    ITextEdit* e = addressEdit(v);
    EXPECT_EQ(string("192.0.2.1"), e->getText());
    string caption, text;
    EXPECT_TRUE(group->validate(caption, text));
    group->commitAll();  // unchanged round trip
    EXPECT_EQ(inet_addr("192.0.2.1"), address);

    // A dotted address starts no look-up.
    type(e, "10.0.0.1");
    Reference<Done> done(new Done);
    EXPECT_FALSE(v->startResolve(done));
    EXPECT_EQ(0u, pendingHostLookups());

    // A host name: the first validation starts the look-up and fails quietly; after
    // the answer the second passes and commit stores the address, not the name.
    type(e, "router.test");
    EXPECT_FALSE(group->validate(caption, text));
    EXPECT_EQ(string("Wrong Gateway"), caption);
    EXPECT_EQ(string("Error in Gateway - ip address expected!"), text);
    EXPECT_TRUE(group->setListener(done));
    ASSERT_TRUE(screen::pumpUntil([&] { return done->calls > 0; }, 5000));
    EXPECT_EQ(1, done->calls);
    EXPECT_TRUE(group->validate(caption, text));
    group->commitAll();
    EXPECT_EQ(inet_addr("10.1.2.3"), address);
}

TEST_F(AddressViews, UnknownNameStaysInvalidAndIsNotLookedUpAgain)
{
    uint32_t address = inet_addr("192.0.2.1");
    Reference<IView> v(ipAddressView(string("Gateway"), &address, ipConvertor(0)));
    place(v);
    ITextEdit* e = addressEdit(v);
    type(e, "nowhere.test");
    Reference<Done> done(new Done);
    ASSERT_TRUE(v->startResolve(done));
    ASSERT_TRUE(screen::pumpUntil([&] { return done->calls > 0; }, 5000));
    EXPECT_FALSE(v->isValid());
    EXPECT_FALSE(v->startResolve(done));  // the answer is known
    EXPECT_FALSE(v->isValid());
}

TEST_F(AddressViews, StaleAnswerAfterRetypingIsIgnored)
{
    uint32_t address = inet_addr("192.0.2.1");
    Reference<IView> v(ipAddressView(string("Gateway"), &address, ipConvertor(0)));
    place(v);
    ITextEdit* e = addressEdit(v);
    Reference<Done> done(new Done);
    type(e, "router.test");
    ASSERT_TRUE(v->startResolve(done));
    // Retyped before the answer: the first request is let go, a second one starts.
    type(e, "nowhere.test");
    ASSERT_TRUE(v->startResolve(done));
    ASSERT_TRUE(screen::pumpUntil([] { return pendingHostLookups() == 0; }, 5000));
    EXPECT_EQ(1, done->calls);  // only the current request's answer counts
    EXPECT_FALSE(v->isValid());
    v->commit();
    EXPECT_NE(inet_addr("10.1.2.3"), address);
}

TEST_F(AddressViews, ViewGoneMidLookupIsClean)
{
    uint32_t address = 0;
    {
        Reference<IView> v(ipAddressView(string("Gateway"), &address, ipConvertor(0)));
        place(v);
        type(addressEdit(v), "router.test");
        Reference<Done> done(new Done);
        ASSERT_TRUE(v->startResolve(done));
        EXPECT_EQ(1u, pendingHostLookups());
        board->remove(addressEdit(v));
    }
    // The request outlives the view and goes when its answer comes.
    ASSERT_TRUE(screen::pumpUntil([] { return pendingHostLookups() == 0; }, 5000));
    EXPECT_EQ(0u, address);
}

}  // namespace
