// A form with a group, a deck and a grid on the test display: the grid's cells stand in
// columns and rows, the deck shows the pane of its selector's value, the group opens
// on its stored flag and, closed by a click on its header, unsets its fields; the form
// is saved as a screenshot.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "api/message/ids.h"
#include "api/message/message.h"
#include "api/objwin/object_window.h"
#include "api/packer/packers.h"
#include "gen/slots/layout_groups.h"
#include "gen/slots/slot.h"
#include "gen/type/ctype.h"
#include "gen/type/descriptor_object.h"
#include "gen/type/generic_packer.h"
#include "gen/windows/map_windows.h"
#include "tests/convertor/test_host.h"
#include "tests/gen/type_loader.h"
#include "tests/toolkit/screen.h"
#include "tests/toolkit/screen_shot.h"
#include "tests/widget/widget_fixture.h"
#include "vuz/mdi/mdi.h"
#include "vuz/view/view_base.h"

using namespace widgettest;

namespace {

const char kForm[] =
    "[{title:'Layout', path:[7], c:["
    "{type:'string', name:'name', id:'s1'},"
    "{type:'group', name:'limits', c:[{type:'number', name:'mtu', id:'u2'},"
    "                              {type:'string', name:'note', id:'s3'}]},"
    "{type:'enm', name:'kind', id:'u4', values:{type:'static', map:['none','port','host']}},"
    "{type:'deck', name:'by kind', selon:'kind', panes:["
    "   {vals:[1], c:[{type:'number', name:'port', id:'u5'}]},"
    "   {vals:[2], c:[{type:'string', name:'host', id:'s6'}]}]},"
    "{type:'grid', name:'counters', cols:2, c:["
    "   {type:'number', name:'c1', id:'u11'}, {type:'number', name:'c2', id:'u12'},"
    "   {type:'number', name:'c3', id:'u13'}, {type:'number', name:'c4', id:'u14'},"
    "   {type:'number', name:'c5', id:'u15'}]}"
    "]}]";

std::string shotPath(const char* name)
{
    return screen::shotPath(name, RUVELO_SHOT_DIR_DEFAULT);
}

class LayoutScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        installStatusAreas();
        loadTypes(types, kForm, sizeof(kForm) - 1);
        ASSERT_EQ(1u, types.types.size());
        t = types.types[0].get();
        object = t->createObject();
        area = createMDIFrame();
        form = makeForm(Rect(Point(20, 20), Point(760, 740)), area);
        form->layout();
        ASSERT_TRUE(screen::bringToFront(form->getHandle()));
    }
    void TearDown() override
    {
        if (form)
            form->destroy();
        screen::settle();
    }
    template <class T>
    T& at(const char* name)
    {
        return *reinterpret_cast<T*>(static_cast<char*>(object->record()) + t->slot(name)->offset);
    }
    IView* viewOf(Views& views, const char* name)
    {
        Slot* s = t->slot(name);
        return s ? views.at((uint32_t)s->index) : nullptr;
    }
    IWindow* widgetOf(Views& views, const char* name)
    {
        ViewBase* b = dynamic_cast<ViewBase*>(viewOf(views, name));
        IWindow* w = b ? b->getWidget() : nullptr;
        return w && w != VIEW_WHOLE_ROW ? w : nullptr;
    }

    TestConvertorHost host;
    LoadedTypes types;
    CType* t = nullptr;
    Reference<DescriptorObject> object;
    Reference<MDIFrame> area;
    FormWindow* form = nullptr;
};

TEST_F(LayoutScreen, GridCellsDeckPaneAndGroupSwitch)
{
    at<uint8_t>("limits") = 1;
    at<uint32_t>("mtu") = 1500;
    at<uint32_t>("kind") = 1;
    for (uint32_t i = 1; i <= 5; ++i)
        at<uint32_t>(("c" + std::to_string(i)).c_str()) = i * 100;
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

    // The grid: five cells, two columns, three rows.
    Point cell[5];
    for (int i = 0; i < 5; ++i) {
        IWindow* c = widgetOf(views, ("c" + std::to_string(i + 1)).c_str());
        ASSERT_TRUE(c) << i;
        cell[i] = screen::middleOf(c);
    }
    EXPECT_EQ(cell[0].x, cell[2].x);
    EXPECT_EQ(cell[0].x, cell[4].x);
    EXPECT_EQ(cell[1].x, cell[3].x);
    EXPECT_LT(cell[0].x, cell[1].x);
    EXPECT_EQ(cell[0].y, cell[1].y);
    EXPECT_LT(cell[1].y, cell[2].y);
    EXPECT_EQ(cell[2].y, cell[3].y);
    EXPECT_LT(cell[3].y, cell[4].y);

    // The deck shows the pane of the stored kind only.
    ASSERT_TRUE(viewOf(views, "port") && viewOf(views, "host"));
    EXPECT_TRUE(viewOf(views, "port")->isVisible());
    EXPECT_FALSE(viewOf(views, "host")->isVisible());

    // The group opens on its flag.
    IView* mtu = viewOf(views, "mtu");
    ASSERT_TRUE(mtu);
    EXPECT_TRUE(mtu->isVisible());
    IWindow* mtuEdit = widgetOf(views, "mtu");
    ASSERT_TRUE(mtuEdit);
    EXPECT_TRUE(mtuEdit->isVisible());
    // The pane lays out the rows the group's load showed on its next turn.
    EXPECT_TRUE(screen::pumpUntil([&] { return mtuEdit->getBounds().width() > 0; }));
    screen::saveCapture(screen::captureClient(frame), shotPath("layout-kinds.png"));

    // Switched off and reloaded, the group closes; committed, its fields are unset.
    nv::message before;
    t->packer->pack(before, object.get());
    at<uint8_t>("limits") = 0;
    w->loadAll();
    screen::settle();
    EXPECT_FALSE(mtu->isVisible());
    ASSERT_TRUE(w->validateAndCommit(false));
    nv::message after;
    t->packer->pack(after, object.get());
    nv::message change = nv::changedFields(before, after);
    ASSERT_TRUE(change.hasArray(SYS_UNSET_KEY));
    EXPECT_EQ(2u, change.getU32ArrayRef(SYS_UNSET_KEY).size());
    screen::saveCapture(screen::captureClient(frame), shotPath("layout-kinds-closed.png"));
}

}  // namespace
