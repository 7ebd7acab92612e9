// The list and object kinds' own views in an object window, against the test peer on
// the test display, with real clicks and keys: a number table shows the router's list
// as rows and follows its changes while another field is edited and sent; the object
// grid of a grid of numbers sends a typed cell with every other element unchanged; an
// object slot shows its nested object's fields and sends a typed one in the nested
// message.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "api/container/object_map.h"
#include "api/message/ids.h"
#include "api/objwin/object_window.h"
#include "api/objwin/window_logic.h"
#include "api/tablepane/table_pane.h"
#include "gen/slots/multi_kinds.h"
#include "gen/slots/number_table_view.h"
#include "gen/slots/slot.h"
#include "gen/slots/structured_kinds.h"
#include "gen/type/cmap.h"
#include "gen/windows/map_windows.h"
#include "tests/gen/type_loader.h"
#include "tests/link/peer_area.h"
#include "tests/link/peer_link.h"
#include "tests/toolkit/screen.h"
#include "tests/toolkit/screen_shot.h"
#include "tests/widget/widget_fixture.h"
#include "vuz/convertor/convertor.h"
#include "vuz/table/table.h"
#include "vuz/toolbar/toolbar.h"
#include "vuz/view/view_base.h"
#include "vuz/widget/text_edit.h"

namespace {

const char kTypes[] =
    "[{type:'map', title:'Links', path:[20,9], name:'Link', nameval:'name', c:["
    "{type:'string', name:'name', id:'sfe0010'},"
    "{type:'numbertable', name:'pairs', id:'U6', c:[{type:'number',name:'from',id:'u1',width:80},"
    "{type:'number',name:'to',id:'u2',width:80}]},"
    "{type:'gridmultinumber', name:'limits', id:'U7', "
    "values:{type:'static',map:{'0':'rx','1':'tx','3':'total'}}},"
    "{type:'object', name:'opts', id:'m10', c:[{type:'string',name:'label',id:'s1'},"
    "{type:'number',name:'size',id:'u2'}]}]}]";

const char kRow[] =
    "{\"u32:STD_ID\":1,\"string:0xfe0010\":\"alpha\",\"u32[]:0x6\":[1,2,3,4,5],"
    "\"u32[]:0x7\":[10,20,30],\"message:0x10\":{\"string:0x1\":\"lab\",\"u32:0x2\":5}}";

std::string textOf(ITextEdit* e)
{
    return e ? std::string(e->getText().c_str()) : std::string("no edit");
}

// A picture of the window for a look by eye (the build folder, or RUVELO_SHOT_DIR).
void saveShot(IWindow* w, const char* name)
{
    screen::saveCapture(screen::captureClient(w), screen::shotPath(name, RUVELO_SHOT_DIR_DEFAULT));
}

ITextEdit* editOf(IView* v)
{
    ViewBase* b = dynamic_cast<ViewBase*>(v);
    return b ? castTo<ITextEdit>(b->getWidget(), CAST_TEXT_EDIT) : nullptr;
}

// The first text edit under the window (depth first) showing the text.
ITextEdit* findEdit(IWindow* w, const std::string& text)
{
    if (!w)
        return nullptr;
    ITextEdit* e = castTo<ITextEdit>(w, CAST_TEXT_EDIT);
    if (e && textOf(e) == text)
        return e;
    for (IWindow* c = w->getChild(nullptr); c; c = w->getChild(c))
        if (ITextEdit* found = findEdit(c, text))
            return found;
    return nullptr;
}

class ListViewsPeer : public PeerAreaE2E {
protected:
    void SetUp() override
    {
        PeerAreaE2E::SetUp();
        if (HasFatalFailure())
            return;
        installMapWindows();
        ASSERT_TRUE(peer.ok(std::string("{\"cmd\":\"table\",\"path\":[20,9],\"rows\":[") + kRow + "]}"));
        loadTypes(types, kTypes, sizeof(kTypes) - 1);
        ASSERT_EQ(1u, types.maps.size());
        links = types.maps[0];
        ASSERT_TRUE(links);
        links->init(nullptr);
        links->start();
        map = links->getObjectMap();
        ASSERT_TRUE(map);
        map->activate(true);
        ASSERT_TRUE(pumpUntil([&] { return map->findObject(1) != nullptr; }, 10000));
        object = map->findObject(1);
        ASSERT_NO_FATAL_FAILURE(openWindow());
    }
    // The object window of the object, its form filled from the type.
    void openWindow()
    {
        window = createObjectWindow(object, 0, false, false);
        ASSERT_TRUE(window);
        views = new Views(links->slots.size());
        links->fillForm(nullptr, window, object, false, *views);
        IWindow* frame = window->getFrame();
        area->add(frame);
        frame->setBounds(nullptr, Rect(Point(10, 10), Point(640, 470)), 0);
        frame->setVisible(true);
        area->activate(frame);
        window->loadAll();
        screen::settle();
    }
    void TearDown() override
    {
        closeArea();
        delete views;
        if (map)
            map->close();
        map = nullptr;
        for (auto& t : types.types)
            t->stop();
        PeerAreaE2E::TearDown();
    }
    IView* viewOf(const char* name)
    {
        Slot* s = links->slot(name);
        return s ? views->at(s->index) : nullptr;
    }
    // A click into the edit, everything in it selected, then the text typed over it.
    void typeInto(ITextEdit* e, const char* text)
    {
        ASSERT_TRUE(e);
        ASSERT_TRUE(pumpUntil([&] { return e->isShown() && e->getBounds().width() > 0; }));
        screen::clickOn(e);
        ASSERT_TRUE(pumpUntil([&] { return e->hasFocus(); }));
        screen::pressKey(VK_HOME);
        screen::pressKey(VK_END, false, true);
        for (const char* c = text; *c; c++)
            screen::pressKey(static_cast<WORD>(*c >= 'a' && *c <= 'z' ? *c - 'a' + 'A' : *c));
        ASSERT_TRUE(pumpUntil([&] { return textOf(e) == text; })) << textOf(e);
    }
    void ok()
    {
        IWindow* b = window->getToolbar()->getButton(OBJWIN_OK);
        ASSERT_TRUE(b);
        screen::clickOn(b);
    }
    bool setReceived(const std::string& match, const std::string& lacks = std::string())
    {
        std::string req =
            "{\"cmd\":\"wait\",\"event\":\"message\",\"timeout_ms\":0,\"path\":[20,9],\"cmd_value\":" +
            std::to_string((long)CMD_SETOBJ) + ",\"match\":{" + match + "}";
        if (!lacks.empty())
            req += ",\"lacks\":[" + lacks + "]";
        req += "}";
        return pumpUntil([&] { return peer.ok(req); }, 10000);
    }

    LoadedTypes types;
    CMap* links = nullptr;
    Reference<ObjectMap> map;
    IObject* object = nullptr;
    ObjectWindow* window = nullptr;
    Views* views = nullptr;
};

TEST_F(ListViewsPeer, ANumberTableShowsTheRoutersRowsWhileAnotherFieldIsSent)
{
    NumberTableView* v = dynamic_cast<NumberTableView*>(viewOf("pairs"));
    ASSERT_TRUE(v);
    ITablePane* pane = castTo<ITablePane>(v, CAST_TABLE_PANE);
    ASSERT_TRUE(pane);
    ::TableWindow* table = dynamic_cast<::TableWindow*>(pane->getTable());
    ASSERT_TRUE(table);
    // Five numbers in rows of two: three rows, the last one short.
    ASSERT_TRUE(pumpUntil([&] { return table->model().rowCount() == 3; })) << table->model().rowCount();
    EXPECT_TRUE(screen::waitPainted(table->getHandle()));
    saveShot(window->getFrame(), "list-views.png");

    // The router's new list: the rows follow.
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"table_notify\",\"path\":[20,9],\"objs\":[{\"u32:STD_ID\":1,"
                "\"u32[]:0x6\":[7,8,9,10]}]}"));
    ASSERT_TRUE(pumpUntil([&] { return table->model().rowCount() == 2; })) << table->model().rowCount();
    Slot* from = links->slot("pairs") ? v->numberTable()->rowType->slot("from") : nullptr;
    ASSERT_TRUE(from);
    IObject* second = v->rows()->findObject(16);
    ASSERT_TRUE(second);
    uint32_t x = 0;
    memcpy(&x, static_cast<char*>(second->record()) + from->offset, 4);
    EXPECT_EQ(9u, x);

    // The table is never edited: a set of the typed name leaves the list out.
    ASSERT_NO_FATAL_FAILURE(typeInto(editOf(viewOf("name")), "beta"));
    ASSERT_NO_FATAL_FAILURE(ok());
    EXPECT_TRUE(setReceived("\"u32:STD_ID\":1,\"string:0xfe0010\":\"beta\"", "\"u32[]:0x6\""));
}

TEST_F(ListViewsPeer, AGridCellIsSentWithEveryOtherElementUnchanged)
{
    IWindow* frame = window->getFrame();
    // rx, tx and total are elements 0, 1 and 3: element 2 has no name and no cell, and
    // total lies beyond the router's list, showing what a new element holds.
    SMulti* limits = dynamic_cast<SMulti*>(links->slot("limits"));
    ASSERT_TRUE(limits);
    uint32_t fresh = limits->defaultNumber();
    std::string freshText(limits->element->convertor()->format(&fresh).c_str());
    ASSERT_TRUE(findEdit(frame, "10"));
    EXPECT_EQ(nullptr, findEdit(frame, "30"));
    ASSERT_NO_FATAL_FAILURE(typeInto(findEdit(frame, "20"), "25"));
    ASSERT_NO_FATAL_FAILURE(ok());
    // The untouched cell beyond the list adds nothing.
    EXPECT_TRUE(setReceived("\"u32:STD_ID\":1,\"u32[]:0x7\":[10,25,30]"));

    // Typed into the cell beyond the list: the list grows to reach it.
    delete views;
    views = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return map->findObject(1) != nullptr; }));
    object = map->findObject(1);
    ASSERT_NO_FATAL_FAILURE(openWindow());
    frame = window->getFrame();
    ASSERT_NO_FATAL_FAILURE(typeInto(findEdit(frame, freshText), "7"));
    ASSERT_NO_FATAL_FAILURE(ok());
    EXPECT_TRUE(setReceived("\"u32:STD_ID\":1,\"u32[]:0x7\":[10,25,30,7]"));
}

TEST_F(ListViewsPeer, AnObjectRowShowsItsNestedObjectAndSendsItsMessage)
{
    ObjectView* row = dynamic_cast<ObjectView*>(viewOf("opts"));
    ASSERT_TRUE(row);
    SObject* opts = dynamic_cast<SObject*>(links->slot("opts"));
    ASSERT_TRUE(opts);
    ITextEdit* label = editOf(row->nested.at(opts->itemType->slot("label")->index));
    ITextEdit* size = editOf(row->nested.at(opts->itemType->slot("size")->index));
    ASSERT_TRUE(label);
    ASSERT_TRUE(size);
    EXPECT_EQ("lab", textOf(label));
    EXPECT_EQ("5", textOf(size));

    // The router changes the nested object: the fields follow.
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"table_notify\",\"path\":[20,9],\"objs\":[{\"u32:STD_ID\":1,"
                "\"message:0x10\":{\"string:0x1\":\"lab\",\"u32:0x2\":6}}]}"));
    ASSERT_TRUE(pumpUntil([&] { return textOf(size) == "6"; })) << textOf(size);

    ASSERT_NO_FATAL_FAILURE(typeInto(size, "9"));
    ASSERT_NO_FATAL_FAILURE(ok());
    EXPECT_TRUE(setReceived("\"u32:STD_ID\":1,\"message:0x10\":{\"string:0x1\":\"lab\",\"u32:0x2\":9}"));
}

}  // namespace
