// A form of every string, number, address and time kind on the test display: text typed
// into the real edits reaches the message the object's binding packs (the address record
// as its nested message, the moment split into date and time of day), the secret's edit
// masks and unmasks with "Hide Passwords", and the picture view shows its blocks. The
// form is saved as two screenshots, passwords hidden and shown.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "api/message/ids.h"
#include "api/message/message.h"
#include "api/objwin/object_window.h"
#include "gen/slots/slot.h"
#include "gen/type/ctype.h"
#include "gen/type/descriptor_object.h"
#include "gen/type/generic_packer.h"
#include "tests/convertor/test_host.h"
#include "tests/gen/type_loader.h"
#include "tests/toolkit/screen.h"
#include "tests/toolkit/screen_shot.h"
#include "tests/widget/widget_fixture.h"
#include "vuz/mdi/mdi.h"
#include "vuz/view/view_base.h"
#include "vuz/widget/text_edit.h"

using namespace widgettest;

namespace {

// The digits after each type letter are hexadecimal, so 'ra' is raw field 10 and 'ue' is number
// field 14. The picture slot has to stay fourth, because the test sets its text through slots[3].
// The defaults of mtu, mac and timeout differ from the texts typed later, so a default left in
// place cannot pass for typed input.
const char kForm[] =
    "[{title:'Every Kind', path:[7], c:["
    "{type:'string', name:'name', id:'s1'},"
    "{type:'password', name:'password', id:'s2'},"
    "{type:'secret', name:'key', id:'s3', def:'hunter2'},"
    "{type:'multilinestring', name:'qr', id:'s4', qr:1, lines:3, ro:1},"
    "{type:'number', name:'mtu', id:'u5', def:1500, postfix:'bytes'},"
    "{type:'fixedpoint', name:'gain', id:'u6', scale:10},"
    "{type:'ipaddr', name:'gateway', id:'u7'},"
    "{type:'network', name:'net', id:'u8', maskid:'u9'},"
    "{type:'macaddr', name:'mac', id:'ra', def:2},"
    "{type:'addr', name:'target', id:'mb', allow:'46/'},"
    "{type:'interval', name:'timeout', id:'uc', def:60},"
    "{type:'dateandtime', name:'when', id:'ud', timeid:'ue'}"
    "]}]";

// Sends the text through the edit's character handler, one character at a time, with the old
// contents selected so that they are replaced. The edit must already be in a window that can take
// the focus.
void type(ITextEdit* e, const char* text)
{
    e->requestFocus();
    e->setSelection(0, static_cast<int>(e->getText().size()));
    for (const char* c = text; *c; ++c)
        e->onChar(*c, 0);
}

std::string shotPath(const char* name)
{
    return screen::shotPath(name, RUVELO_SHOT_DIR_DEFAULT);
}

class ValueKindsScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadTypes(types, kForm, sizeof(kForm) - 1);
        ASSERT_EQ(1u, types.types.size());
        t = types.types[0].get();
        object = t->createObject();
        area = createMDIFrame();
        form = makeForm(Rect(Point(20, 20), Point(760, 740)), area);
        form->layout();
        // The test types with the focus and compares pixels, so it does not start unless its
        // window could be brought to the front.
        ASSERT_TRUE(screen::bringToFront(form->getHandle()));
    }
    void TearDown() override
    {
        // The form is still null when an assertion ended the setup early.
        if (form)
            form->destroy();
        screen::settle();
    }
    // Views are kept by slot index, so the name is looked up among the type's slots first. Gives
    // null for an unknown name; slots without a name are passed over.
    IView* viewOf(Views& views, const char* name)
    {
        for (uint32_t i = 0; i < t->slots.size(); ++i)
            if (t->slots[i]->name && !strcmp(t->slots[i]->name, name))
                return views.at(i);
        return nullptr;
    }
    // Gives null as well when the view is not a ViewBase or its widget is not a text edit, so
    // callers assert on the result before typing.
    ITextEdit* editOf(Views& views, const char* name)
    {
        ViewBase* b = dynamic_cast<ViewBase*>(viewOf(views, name));
        return b ? castTo<ITextEdit>(b->getWidget(), CAST_TEXT_EDIT) : nullptr;
    }

    // Members are destroyed from the last to the first: the object and the area are released
    // before the types, and the convertor host goes after them all.
    TestConvertorHost host;
    LoadedTypes types;
    // Borrowed from types, which owns it.
    CType* t = nullptr;
    Reference<DescriptorObject> object;
    Reference<MDIFrame> area;
    FormWindow* form = nullptr;
};

TEST_F(ValueKindsScreen, TypedTextReachesTheMessageAndSecretsFollowHidePasswords)
{
    *static_cast<string*>(t->slots[3]->valueIn(object.get())) = string("# #\n # \n# #");
    // Set before the form is filled, so the secret's edit is masked from its first painting.
    host.hiding = true;
    ObjectWindow* w = createObjectWindow(object.get(), 0, false, false);
    Views views(t->slots.size());
    t->fillForm(nullptr, w, object.get(), false, views);
    IWindow* frame = w->getFrame();
    area->add(frame);
    frame->setBounds(nullptr, Rect(Point(10, 10), Point(700, 680)), 0);
    frame->setVisible(true);
    area->activate(frame);
    w->loadAll();
    screen::settle();

    // The password and secret rows are there, the password masked always.
    ASSERT_TRUE(viewOf(views, "password"));
    ITextEdit* key = editOf(views, "key");
    ASSERT_TRUE(key);
    // A capture taken before the edit has painted would make the later comparison meaningless.
    ASSERT_TRUE(screen::waitPainted(key->getHandle()));
    screen::Capture hidden = screen::captureClient(key);
    screen::saveCapture(screen::captureClient(frame), shotPath("value-kinds-hidden.png"));

    // Showing passwords unmasks the secret's edit at once.
    host.hiding = false;
    // Changing the flag tells nobody; firing the source is what makes the open edit follow it.
    host.switchSource->fire(nullptr);
    screen::settle();
    screen::Capture shown = screen::captureClient(key);
    // Only the secret's own edit is compared, so a change elsewhere in the frame cannot satisfy
    // the check. Its default text matters here: an empty edit would have nothing to mask and would
    // look the same both times.
    EXPECT_NE(hidden.pixels, shown.pixels) << "the secret looks the same hidden and shown";
    screen::saveCapture(screen::captureClient(frame), shotPath("value-kinds-shown.png"));

    // Text typed into the edits, committed and packed.
    struct Typed {
        const char* slot;
        const char* text;
    } typed[] = {{"name", "uplink"},
                 {"password", "s3cret"},
                 {"mtu", "1400"},
                 {"gain", "2.5"},
                 {"gateway", "10.0.0.1"},
                 {"net", "192.168.1.0/24"},
                 {"mac", "02:00:00:00:00:07"},
                 {"target", "10.1.0.0/16"},
                 {"timeout", "90"},
                 {"when", "Jan/02/1970 01:01:01"}};
    // The secret keeps its default and the picture is read-only, so neither is typed into.
    for (const Typed& k : typed) {
        ITextEdit* edit = editOf(views, k.slot);
        ASSERT_TRUE(edit) << k.slot;
        type(edit, k.text);
    }
    screen::settle();
    // The packer reads the object and not the edits, so the typed texts have to be committed
    // before packing.
    ASSERT_TRUE(w->validateAndCommit(false));

    nv::message m;
    t->packer->pack(m, object.get());
    EXPECT_EQ(string("uplink"), m.getString(nv::keyOf(1, TAG_STRING), string()));
    EXPECT_EQ(string("s3cret"), m.getString(nv::keyOf(2, TAG_STRING), string()));
    EXPECT_EQ(1400u, m.getU32(nv::keyOf(5, TAG_U32), 0));
    // The scale of 10 turns 2.5 into the whole number 25.
    EXPECT_EQ(25u, m.getU32(nv::keyOf(6, TAG_U32), 0));
    EXPECT_EQ(0x0100000Au, m.getU32(nv::keyOf(7, TAG_U32), 0));
    EXPECT_EQ(0x0001A8C0u, m.getU32(nv::keyOf(8, TAG_U32), 0));
    EXPECT_EQ(0x00FFFFFFu, m.getU32(nv::keyOf(9, TAG_U32), 0));
    nv::bytes mac = m.getRaw(nv::keyOf(0xa, TAG_RAW), nv::bytes());
    // Has to hold before the last byte is read by its index.
    ASSERT_EQ(6u, mac.size());
    EXPECT_EQ(7, mac[5]);
    EXPECT_TRUE(m.hasItem(nv::keyOf(0xb, TAG_MESSAGE))) << "the address record goes as its nested message";
    EXPECT_EQ(90u, m.getU32(nv::keyOf(0xc, TAG_U32), 0));
    // One day after Jan/01/1970 is 86400 seconds; the time of day, 3661, goes separately and is
    // not added to it.
    EXPECT_EQ(86400u, m.getU32(nv::keyOf(0xd, TAG_U32), 0));
    EXPECT_EQ(3661u, m.getU32(nv::keyOf(0xe, TAG_U32), 0));
}

}  // namespace
