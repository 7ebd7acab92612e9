// A "table" slot in a form, against the test peer on the test display: the embedded
// table shows the router's rows, and the detail fields under it follow the row the
// user selects and the router's changes of that row.
#include <gtest/gtest.h>

#include <string>

#include "api/container/object_map.h"
#include "api/tablepane/table_pane.h"
#include "gen/slots/table_kinds.h"
#include "gen/type/cmap.h"
#include "gen/type/descriptor_object.h"
#include "gen/windows/map_windows.h"
#include "tests/gen/recorded_form.h"
#include "tests/gen/type_loader.h"
#include "tests/link/peer_link.h"
#include "tests/toolkit/screen.h"
#include "tests/widget/widget_fixture.h"
#include "vuz/panes/stack_pane.h"
#include "vuz/table/table.h"

namespace {

// Builds one router object as the JSON text the peer reads, each key giving a value type and an
// id. The name goes in without escaping, so it must hold no quote or backslash. The 0x10002 key is
// the one kHost reads as 'u10002'.
std::string row(uint32_t id, const char* name, uint32_t count)
{
    return "{\"u32:STD_ID\":" + std::to_string(id) + ",\"string:0xfe0010\":\"" + name +
           "\",\"u32:0x10002\":" + std::to_string(count) + "}";
}

// Remembers the object the detail fields are added for.
struct DetailForm : RecordedForm {
    // Keeps the first object that is neither null nor the holder; later ones do not replace it.
    // The holder must therefore be set before the form is filled, or the host object itself would
    // be taken for the detail. Each call still reaches the recording base.
    IObject* setObject(IObject* object) override
    {
        if (object && !detail && object != holder)
            detail = object;
        return RecordedForm::setObject(object);
    }
    IObject* holder = nullptr;
    IObject* detail = nullptr;
};

// The column and the detail field share the id 'u10002', so both show the same router value. The
// static map names exactly the three counts the test sends.
const char kHost[] =
    "[{title:'Host', c:[{type:'table', name:'items', path:[20,9],"
    "  c:[{type:'string', name:'name', id:'sfe0010', width:120}, {type:'number', name:'count', id:'u10002'}],"
    "  views:[{type:'enm', name:'count', id:'u10002', values:{type:'static',map:{'10':'ten','20':'twenty',"
    "'30':'thirty'}}}]}]}]";

class TableSlotPeer : public LinkE2E {
protected:
    void SetUp() override
    {
        LinkE2E::SetUp();
        ASSERT_NO_FATAL_FAILURE(loginAsAdmin());
        installMapWindows();
        board = createStackPane(4, Insets(4, 4, 4, 4));
        window = widgettest::makeForm(Rect(Point(60, 60), Point(560, 460)), board);
        // clickRow clicks at screen coordinates, so another window on top would receive the
        // clicks.
        ASSERT_TRUE(screen::bringToFront(window->getHandle()));
        screen::settle();
    }
    void TearDown() override
    {
        // The view is let go before the window that shows it, and the object goes last. The null
        // checks cover a SetUp or a test body that stopped early.
        view = nullptr;
        if (window)
            window->destroy();
        screen::settle();
        if (object)
            object->release();
        LinkE2E::TearDown();
    }
    uint32_t detailCount()
    {
        // Copies the four bytes at the slot's offset in the detail object's record. The slot comes
        // from the table's detailType, so form.detail must already be set.
        Slot* s = slot->detailType->slot("count");
        uint32_t v = 0;
        memcpy(&v, static_cast<char*>(form.detail->record()) + s->offset, 4);
        return v;
    }
    // Clicks the row that shows the object.
    bool clickRow(uint32_t id)
    {
        // Finds the row by object ID, so the order of rows does not matter. The click goes to the
        // middle of the row: with a height of 20, row 1 is hit 30 below dataTop. True means only
        // that the click was sent, so callers wait for its effect.
        TableModel& m = table->model();
        for (uint32_t r = 0; r < m.rowCount(); r++) {
            IObject* o = dynamic_cast<IObject*>(m.rowObject(r));
            if (o && o->getID() == id) {
                Point p = table->toScreen(Point(40, table->dataTop() + (int32_t)r * m.rowHeight() + m.rowHeight() / 2));
                screen::clickAt(p);
                return true;
            }
        }
        return false;
    }

    // Declared first and so destroyed last, after the form and the view reference that use its
    // types.
    LoadedTypes types;
    CType* host = nullptr;
    STable* slot = nullptr;
    DescriptorObject* object = nullptr;
    DetailForm form;
    Reference<IView> view;
    IWindow* board = nullptr;
    widgettest::FormWindow* window = nullptr;
    ::TableWindow* table = nullptr;
};

TEST_F(TableSlotPeer, DetailFieldsFollowTheSelectedRow)
{
    ASSERT_TRUE(peer.ok("{\"cmd\":\"table\",\"path\":[20,9],\"rows\":[" + row(1, "alpha", 10) + "," +
                        row(2, "beta", 20) + "]}"));
    loadTypes(types, kHost, sizeof kHost - 1);
    host = types.byTitle("Host");
    ASSERT_TRUE(host);
    slot = dynamic_cast<STable*>(host->slot("items"));
    ASSERT_TRUE(slot);
    object = host->createObject();
    object->retain();
    form.holder = object;
    // The list has one place for each slot and does not grow; the table's view is then found at
    // the slot's own index.
    Views views(host->slots.size());
    host->fillForm(nullptr, &form, object, false, views);
    view = views.at(slot->index);
    ASSERT_TRUE(view);
    ASSERT_TRUE(form.detail);
    EXPECT_NE(std::string::npos, form.all().find("row count:")) << form.all();

    IWindow* pane = view->createLabel();
    ASSERT_TRUE(pane);
    board->add(pane);
    window->layout();
    view->show();
    ITablePane* tp = castTo<ITablePane>(view.get(), CAST_TABLE_PANE);
    ASSERT_TRUE(tp);
    table = dynamic_cast<::TableWindow*>(tp->getTable());
    ASSERT_TRUE(table);
    ASSERT_TRUE(screen::pumpUntil([&] { return table->model().rowCount() == 2; }, 10000));
    view->load();
    EXPECT_EQ(0u, detailCount());  // nothing selected

    // The expected counts run 0, 20, 10, 30. Neighbours differ, so no wait can be met by the value
    // left from the step before.
    ASSERT_TRUE(clickRow(2));
    ASSERT_TRUE(screen::pumpUntil([&] { return detailCount() == 20; })) << table->hasSelection();
    ASSERT_TRUE(clickRow(1));
    ASSERT_TRUE(screen::pumpUntil([&] { return detailCount() == 10; }));

    // The router changes the selected row: the detail follows.
    ASSERT_TRUE(peer.ok("{\"cmd\":\"table_notify\",\"path\":[20,9],\"objs\":[" + row(1, "alpha", 30) + "]}"));
    EXPECT_TRUE(screen::pumpUntil([&] { return detailCount() == 30; }));
}

}  // namespace
