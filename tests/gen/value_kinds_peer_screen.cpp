// Text typed into a descriptor object's form, against the test peer on the test
// display: OK sends one set, and the router receives the string, the IPv4 address, the
// address record as its nested message and the moment split into its date and time of
// day, each as the kind's binding packs it.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "api/container/object_map.h"
#include "api/message/ids.h"
#include "api/objwin/object_window.h"
#include "gen/slots/slot.h"
#include "gen/type/cmap.h"
#include "gen/windows/map_windows.h"
#include "tests/gen/type_loader.h"
#include "tests/link/peer_area.h"
#include "tests/link/peer_link.h"
#include "tests/toolkit/screen.h"
#include "tests/widget/widget_fixture.h"
#include "vuz/mdi/mdi.h"
#include "vuz/view/view_base.h"
#include "vuz/widget/text_edit.h"

namespace {

// Each id is a type letter and a hexadecimal field number, so 'u10001' arrives as u32:0x10001. The
// path [20,9] has to agree with the table given to the peer and with the request in received().
const char kTypes[] = "[{type:'map', title:'Targets', path:[20,9], name:'Target', nameval:'name', c:["
                      "{type:'string', name:'name', id:'sfe0010'},"
                      "{type:'ipaddr', name:'gateway', id:'u10001'},"
                      "{type:'addr', name:'target', id:'m10002', allow:'46/'},"
                      "{type:'dateandtime', name:'when', id:'u10003', timeid:'u10004'},"
                      "{type:'password', name:'password', id:'s10005'}]}]";

// Replaces the edit's text: all of the old text is selected first, so that the first character
// typed takes its place instead of being added to it. An empty text types nothing and leaves the
// old one.
void type(ITextEdit* e, const char* text)
{
    e->requestFocus();
    e->setSelection(0, static_cast<int>(e->getText().size()));
    for (const char* c = text; *c; ++c)
        e->onChar(*c, 0);
}

class ValueKindsPeer : public PeerAreaE2E {
protected:
    void SetUp() override
    {
        PeerAreaE2E::SetUp();
        // A fatal failure in the base setup returns only from that function, so it has to be
        // looked for here.
        if (HasFatalFailure())
            return;
        installMapWindows();
    }
    void TearDown() override
    {
        // Windows go first, then the map, then the types, and the base fixture last. The map is
        // still null when the test failed before taking it.
        closeArea();
        if (map)
            map->close();
        map = nullptr;
        for (auto& t : types.types)
            t->stop();
        PeerAreaE2E::TearDown();
    }
    // Returns 0 once the peer confirms a set on this path with the given fields, or -1 after five
    // seconds. The request itself waits 0 ms, so the peer is asked again and again while pumpUntil
    // keeps events moving.
    long received(const std::string& match)
    {
        std::string req = "{\"cmd\":\"wait\",\"event\":\"message\",\"timeout_ms\":0,\"path\":[20,9],\"cmd_value\":" +
                          std::to_string((long)CMD_SETOBJ) + ",\"match\":{" + match + "}}";
        std::string reply;
        if (!pumpUntil([&] { return peer.ok(req, &reply); }, 5000))
            return -1;
        return 0;
    }

    LoadedTypes types;
    Reference<ObjectMap> map;
};

TEST_F(ValueKindsPeer, TypedTextReachesTheRouter)
{
    ASSERT_TRUE(peer.ok("{\"cmd\":\"table\",\"path\":[20,9],\"rows\":[{\"u32:STD_ID\":1,"
                        "\"string:0xfe0010\":\"alpha\",\"u32:0x10003\":0,\"u32:0x10004\":0}]}"));
    loadTypes(types, kTypes, sizeof(kTypes) - 1);
    ASSERT_EQ(1u, types.maps.size());
    CMap* targets = types.maps[0];
    ASSERT_TRUE(targets);
    targets->init(nullptr);
    targets->start();
    map = targets->getObjectMap();
    ASSERT_TRUE(map);
    // The list loads for its table window, as the user opens it.
    IWindow* list = targets->makeWindow(false);
    ASSERT_TRUE(list);
    area->add(list);
    list->setBounds(nullptr, Rect(Point(300, 10), Point(640, 300)), 0);
    list->setVisible(true);
    ASSERT_TRUE(pumpUntil([&] { return map->findObject(1) != nullptr; }));
    IObject* alpha = map->findObject(1);

    ObjectWindow* w = createObjectWindow(alpha, 0, false, false);
    ASSERT_TRUE(w);
    CType* t = types.types[0].get();
    // One place per slot, under the slot's index; the typing loop relies on this to get from a
    // slot's name to its view.
    Views views(t->slots.size());
    t->fillForm(nullptr, w, alpha, false, views);
    IWindow* frame = w->getFrame();
    area->add(frame);
    frame->setBounds(nullptr, Rect(Point(10, 10), Point(600, 400)), 0);
    frame->setVisible(true);
    area->activate(frame);
    w->loadAll();
    screen::settle();

    struct Typed {
        const char* slot;
        const char* text;
    } typed[] = {{"name", "uplink"},
                 {"gateway", "10.0.0.1"},
                 {"target", "10.1.0.0/16"},
                 {"when", "Jan/02/1970 01:01:01"},
                 {"password", "s3cret"}};
    for (const Typed& k : typed) {
        IView* v = nullptr;
        for (uint32_t i = 0; i < t->slots.size(); ++i)
            if (t->slots[i]->name && !strcmp(t->slots[i]->name, k.slot))
                v = views.at(i);
        // A missing slot or a view of another class gives a null edit, which the assertion reports
        // with the slot's name.
        ViewBase* b = dynamic_cast<ViewBase*>(v);
        ITextEdit* e = b ? castTo<ITextEdit>(b->getWidget(), CAST_TEXT_EDIT) : nullptr;
        ASSERT_TRUE(e) << k.slot;
        type(e, k.text);
    }
    screen::settle();
    w->ok();
    EXPECT_EQ(0, received("\"u32:STD_ID\":1,\"string:0xfe0010\":\"uplink\",\"u32:0x10001\":16777226,"
                          "\"u32:0x10003\":86400,\"u32:0x10004\":3661,\"string:0x10005\":\"s3cret\""));
    EXPECT_EQ(0, received("\"message:0x10002\":{\"u32:0xfeff20\":266,\"u32:0xfeff25\":16}"));
}

}  // namespace
