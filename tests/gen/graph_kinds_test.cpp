// The graph and rate kinds on the host: rates on an injected clock, what a graph's view
// puts into its model at each load, the checks of realization, the bar column and the
// toggle's buttons and saved mode over a stand-in toolbar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gen/slots/graph_kinds.h"
#include "gen/slots/number_kinds.h"
#include "gen/slots/graph_views.h"
#include "gen/slots/tick_source.h"
#include "tests/convertor/test_host.h"
#include "tests/gdi/log_capture.h"
#include "tests/gen/kind_fixture.h"
#include "tests/gen/recorded_form.h"
#include "vuz/graph/array_graph_model.h"
#include "vuz/graph/graph_model.h"
#include "vuz/persist/message.h"
#include "vuz/persist/pack.h"
#include "vuz/convertor/rate.h"
#include "vuz/table/table_column.h"

using kinds::Loaded;
using kinds::str;

namespace {

// Milliseconds that testClock() returns. A test sets it before each update(), because the rate
// slot reads the clock during that call.
uint32_t clockNow = 0;
uint32_t testClock()
{
    return clockNow;
}

// Plain 64-bit values sit 4-aligned in records.
uint64_t get64(Loaded& l, const char* name)
{
    // Copied bytewise because a record gives 64-bit values only 4-byte alignment, so reading
    // through a uint64_t pointer could be misaligned. set64() writes the same way.
    uint64_t v;
    memcpy(&v, l.record() + l.slot(name)->offset, 8);
    return v;
}
void set64(Loaded& l, const char* name, uint64_t v)
{
    memcpy(l.record() + l.slot(name)->offset, &v, 8);
}

// Puts testClock in place for one test. The destructor withdraws it even when a failed ASSERT
// leaves the test early, so the hand-set time doesn't leak into later tests.
struct ClockScope {
    ClockScope() { setDescriptorTicks(testClock); }
    ~ClockScope() { setDescriptorTicks(nullptr); }
};

// ---- rates ----------------------------------------------------------------------------

struct Step {
    uint32_t now;
    // Cut to 32 bits for changerate, whose counter slot is a plain number; the other kinds get all
    // 64 bits.
    uint64_t counter;
    uint64_t rate;  // expected after the update
};

struct RateCase {
    const char* name;
    const char* kind;   // changerate, bigchangerate, bigbitchangerate
    const char* extra;  // more keys of the rate slot
    std::vector<Step> steps;
};

// The steps of a case run in order on one record, since each rate depends on the time and counter
// that an earlier update stored there.
TEST(RateKinds, ATableOfCountersAndTicks)
{
    // WRAP + 2000 is 1488 in uint32_t, so the second reading is smaller than the first. The
    // elapsed time modulo 2^32 is still 2000 ms, and a difference of 2000 over 2 s gives the
    // expected 1000.
    const uint32_t WRAP = 0xFFFFFE00u;  // the tick count wraps 512 ms after this
    // A rate is the counter difference per second, times 8 for the bit kind and times scale. In
    // the first case the sample at 5900 must not become the new base: 1100 - 100 over the full
    // second is 1000, while measuring from 700 would give 400 in 100 ms. The 32-bit wrap gives
    // 0x100 - 0xFFFFFF00 = 0x200 modulo 2^32. With scale 3, 400 in 2 s is 200 and shows as 600. In
    // the last case the difference times 8 no longer fits 64 bits, so the largest value is
    // expected.
    const RateCase cases[] = {
        {"first update shows 0, 900 ms later still 0, after 1 s the difference per second",
         "changerate",
         "",
         {{5000, 100, 0}, {5900, 700, 0}, {6000, 1100, 1000}}},
        {"the time since the last accepted sample counts",
         "changerate",
         "",
         {{10, 0, 0}, {2010, 4000, 2000}, {4010, 4000, 0}}},
        {"the tick count wraps through 0", "changerate", "", {{WRAP, 1000, 0}, {WRAP + 2000, 3000, 1000}}},
        {"a 32-bit counter wraps: the difference counts through 0",
         "changerate",
         "",
         {{1000, 0xFFFFFF00u, 0}, {2000, 0x100, 0x200}}},
        {"a counter that goes backwards keeps the last rate, then measures from the new value",
         "changerate",
         "",
         {{1000, 5000, 0}, {2000, 6000, 1000}, {3000, 50, 1000}, {4000, 550, 500}}},
        {"a 64-bit counter going backwards never gives a negative rate",
         "bigchangerate",
         "",
         {{1000, 1ull << 40, 0}, {3000, (1ull << 40) + 4000, 2000}, {4000, 7, 2000}, {5000, 1007, 1000}}},
        {"bits per second of a byte counter",
         "bigbitchangerate",
         "",
         {{1000, 10000, 0}, {2000, 11000, 8000}}},
        {"scale multiplies the rate",
         "changerate",
         ", scale:3",
         {{1000, 0, 0}, {3000, 400, 600}, {5000, 600, 300}}},
        {"a huge 64-bit jump is capped, not wrapped",
         "bigbitchangerate",
         "",
         {{1000, 1, 0}, {2000, 0x7FFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull}}},
    };
    ClockScope clock;
    for (const RateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both big kinds read a 64-bit counter and hold a 64-bit rate, so the counter's slot type,
        // its id and the accessors below all follow this flag.
        bool wide = strcmp(c.kind, "changerate") != 0;
        std::string slots = std::string("{type:'") + (wide ? "bignumber" : "number") + "', name:'c', id:'" +
                            (wide ? "q1" : "u1") + "'}, {type:'" + c.kind + "', name:'r', value:'c'" +
                            c.extra + "}";
        // A new object for each case, so that no sample stored by the case before can count as the
        // first one here.
        Loaded l(slots);
        ASSERT_TRUE(l.o && l.slot("r"));
        for (const Step& s : c.steps) {
            clockNow = s.now;
            if (wide)
                set64(l, "c", s.counter);
            else
                l.at<uint32_t>("c") = (uint32_t)s.counter;
            l.slot("r")->update(l.record());
            uint64_t rate = wide ? get64(l, "r") : l.at<uint32_t>("r");
            EXPECT_EQ(s.rate, rate) << "at " << s.now;
        }
    }
}

// Checks how the three rate kinds print, then that copying a rate slot takes its hidden state
// along with the shown number.
TEST(RateKinds, ConvertorsAndTheCopyOfAnObject)
{
    ClockScope clock;
    Loaded l(
        "{type:'number', name:'c', id:'u1'}, {type:'changerate', name:'r', value:'c'},"
        "{type:'bignumber', name:'b', id:'q2'}, {type:'bigchangerate', name:'br', value:'b'},"
        "{type:'bigbitchangerate', name:'bits', value:'b'}");
    ASSERT_TRUE(l.o);
    l.at<uint32_t>("r") = 1234;
    set64(l, "br", 5000000000ull);
    set64(l, "bits", 8000);
    EXPECT_EQ("1 234", l.text("r"));
    // The expected text comes from the convertor itself, so the check ties the slot to that
    // convertor and not to one way of writing the number.
    Reference<IConvertor> big(bigDecimalConvertor());
    uint64_t five = 5000000000ull;
    EXPECT_EQ(str(big->format(&five)), l.text("br"));
    EXPECT_NE(std::string::npos, l.text("bits").find("8")) << l.text("bits");
    EXPECT_TRUE(l.slot("r")->isReadOnly());

    // A copy carries the rate and both stored values: the next update goes on from them.
    clockNow = 1000;
    // This stores 100 at 1000 ms in the source record. After the copy, 2100 at 3000 ms gives (2100
    // - 100) / 2 s = 1000. Had only the shown rate been copied, the update on the copy would have
    // no sample to measure from.
    l.at<uint32_t>("c") = 100;
    l.slot("r")->update(l.record());
    DescriptorObject* copy = l.t->createObject();
    copy->retain();
    // Copies the rate slot alone; the counter in the copy's record is written separately below.
    l.slot("r")->copy(copy->record(), l.record());
    char* rec = static_cast<char*>(copy->record());
    *reinterpret_cast<uint32_t*>(rec + l.slot("c")->offset) = 2100;
    clockNow = 3000;
    l.slot("r")->update(rec);
    EXPECT_EQ(1000u, *reinterpret_cast<uint32_t*>(rec + l.slot("r")->offset));
    copy->release();
}

// ---- graphs ---------------------------------------------------------------------------

GraphSeriesView* seriesOf(IView* v)
{
    // Gives null for a view of another class, which is why callers assert the result before using
    // it.
    return dynamic_cast<GraphSeriesView*>(v);
}

// "index:value" of every sample of a line.
std::string samples(IGraphModel* m, unsigned line)
{
    std::string out;
    // The range belongs to the whole model and its right end is exclusive. A line can therefore
    // lack a sample at an index where another line has one; such gaps read as GRAPH_NONE and are
    // skipped.
    Rect r = m->getRange();
    for (int32_t i = r.left; i < r.right; ++i) {
        uint64_t v = m->getValue(line, (unsigned)i);
        if (v == GRAPH_NONE)
            continue;
        out += (out.empty() ? "" : " ") + std::to_string(i) + ":" + std::to_string(v);
    }
    return out;
}

vector<uint64_t> u64s(std::initializer_list<uint64_t> v)
{
    vector<uint64_t> out;
    for (uint64_t x : v)
        out.push_back(x);
    return out;
}

// The three curves cover the ways a sample gets its value and time: rx is a 32-bit slot placed at
// the host's uptime, tx a 64-bit slot placed at the time in another slot, and own a slot declared
// inside the curve itself.
TEST(GraphKind, ASlidingGraphTakesOneSamplePerLoadAtItsTimeOrTheRoutersUptime)
{
    TestConvertorHost host;
    Loaded l(
        "{type:'number', name:'rx', id:'u1', postfix:'pkt'}, {type:'bignumber', name:'tx', id:'q2'},"
        "{type:'number', name:'when', id:'u3'},"
        "{type:'graph', name:'g', curves:[{name:'rx'}, {name:'tx', ll:true, time:'when'},"
        " {name:'own', value:{type:'number', name:'ownv', id:'u4'}}]}");
    ASSERT_TRUE(l.o && l.slot("g"));
    Reference<IView> v(l.slot("g")->createView(nullptr, l.o, false));
    GraphSeriesView* g = seriesOf(v.get());
    ASSERT_TRUE(g);
    EXPECT_EQ(GraphSeriesView::SLIDING, g->variant());
#ifndef _WIN32
    // Three curves: blue, red, magenta, each labelled with its name.
    EXPECT_EQ("graphView() line=rx: #0000ff line=tx: #ff0000 line=own: #ff00ff",
              str(describeView(g->inner())));
#endif
    EXPECT_EQ(Color(0, 0, 255), graphCurveColour(1));
    EXPECT_EQ(Color(255, 0, 0), graphCurveColour(2));
    EXPECT_EQ(Color(255, 0, 255), graphCurveColour(3));
    EXPECT_EQ(Color(0, 0, 0), graphCurveColour(8));
    EXPECT_EQ(Color(0, 0, 255), graphCurveColour(9)) << "then again";

    host.uptime = 100;
    l.at<uint32_t>("rx") = 7;
    // A value above 32 bits, so a curve that ignored ll would show up as a cut number in the
    // samples.
    set64(l, "tx", 1ull << 40);
    l.at<uint32_t>("when") = 100;
    l.at<uint32_t>("ownv") = 5;
    v->load();
    host.uptime = 101;
    l.at<uint32_t>("rx") = 9;
    // Set apart from the uptime of 101 on purpose: rx must land at 101 and tx at 102 in the same
    // load.
    l.at<uint32_t>("when") = 102;
    v->load();
    EXPECT_EQ("100:7 101:9", samples(g->model(), 0));
    EXPECT_EQ("100:1099511627776 102:1099511627776", samples(g->model(), 1)) << "at its own time";
    EXPECT_EQ("100:5 101:5", samples(g->model(), 2));
#ifndef _WIN32
    EXPECT_EQ(2u, recordedView(g->inner())->loads) << "every load repaints";
#endif
    // Values and axis texts through the first curve's convertor and its postfix.
    EXPECT_EQ("9 pkt", str(g->model()->formatValue(9)));
}

// Each curve pairs its value list with the time list by position and stops at the shorter one, and
// the slot named by xoffset is added to each time.
TEST(GraphKind, AListGraphPlotsEverySampleThatHasATimeAndAValue)
{
    Loaded l(
        "{type:'multibignumber', name:'vals', id:'Q1', c:{type:'bignumber', postfix:'B'}}, "
        "{type:'multinumber', name:'times', id:'U2', c:{type:'number'}},"
        "{type:'multibignumber', name:'more', id:'Q3', c:{type:'bignumber'}}, {type:'number', name:'base', "
        "id:'u4'},"
        "{type:'graph', name:'g', bigarray:true, xoffset:'base',"
        " curves:[{name:'vals', time:'times'}, {name:'more', time:'times'}]}");
    ASSERT_TRUE(l.o && l.slot("g"));
    Reference<IView> v(l.slot("g")->createView(nullptr, l.o, false));
    GraphSeriesView* g = seriesOf(v.get());
    ASSERT_TRUE(g);
    EXPECT_EQ(GraphSeriesView::LIST, g->variant());
    // Five values but three times, and one value for the three times: both lengths are
    // the router's, so only the samples with both are plotted.
    l.at<vector<uint64_t>>("vals") = u64s({10, 20, 30, 40, 50});
    // With five values and three times, vals gives three points; more has one value and gives one.
    // The first point lies at base 1000 + time 1 = 1001.
    l.at<vector<unsigned int>>("times") = kinds::u32s({1, 2, 3});
    l.at<vector<uint64_t>>("more") = u64s({7});
    l.at<uint32_t>("base") = 1000;
    v->load();
    EXPECT_EQ("1001:10 1002:20 1003:30", samples(g->model(), 0));
    EXPECT_EQ("1001:7", samples(g->model(), 1));

    // Empty lists add nothing and hurt nothing.
    l.at<vector<unsigned int>>("times") = vector<unsigned int>();
    // The value lists are still filled, but without times no pair is left to add. The samples from
    // the first load stay in the model.
    v->load();
    EXPECT_EQ("1001:10 1002:20 1003:30", samples(g->model(), 0));
}

// With a model slot the view passes the whole array on instead of adding one sample per load, and
// max lets the same graph serve as a table column.
TEST(GraphKind, AModelGraphHandsTheArrayToItsModelAndGivesABarColumn)
{
    Loaded l(
        "{type:'number', name:'rx', id:'u1'},"
        "{type:'graph', name:'g', max:100, offset:5, curves:[{name:'rx'}],"
        " model:{type:'multinumber', name:'hist', id:'U2', c:{type:'number'}},"
        " colors:[{level:50, color:'#00ff00'}, {level:80, color:'ff0000'}, {level:90, color:'#ff000'}]}");
    ASSERT_TRUE(l.o && l.slot("g"));
    SGraph* graph = dynamic_cast<SGraph*>(l.slot("g"));
    ASSERT_TRUE(graph && graph->model);
    ASSERT_EQ(3u, graph->colours.size());
    // A colour that can't be read turns black but keeps its entry, so colours and levels stay
    // matched by index.
    EXPECT_EQ(Color(0, 255, 0), graph->colours[0]);
    EXPECT_EQ(Color(0, 0, 0), graph->colours[1]) << "a colour without # is black";
    EXPECT_EQ(Color(0, 0, 0), graph->colours[2]) << "so is one of five digits";
    EXPECT_EQ(80u, graph->levels[1]);

    Reference<IView> v(graph->createView(nullptr, l.o, false));
    GraphSeriesView* g = seriesOf(v.get());
    ASSERT_TRUE(g);
    EXPECT_EQ(GraphSeriesView::MODEL, g->variant());
    // Samples of (time, value): two whole ones and a cut one.
    *reinterpret_cast<vector<unsigned int>*>(l.record() + graph->model->offset) =
        kinds::u32s({60, 1, 61, 2, 62});
    v->load();
    // The cast relies on the MODEL variant checked above. Five elements make two (time, value)
    // pairs; the trailing 62 has no value and isn't counted as a sample.
    IArrayGraphModel* m = static_cast<IArrayGraphModel*>(g->model());
    EXPECT_EQ(2u, m->getSampleCount());
    EXPECT_EQ(100u, m->getMaximum());

    Reference<ITableColumn> column(graph->createTableColumn());
    ASSERT_TRUE(column);
    // The column takes the last array element as it is, without regard to pairs, so it shows the
    // 62 that the graph leaves out.
    EXPECT_EQ("62", str(column->getText(l.o))) << "the newest element (rows are the objects, records inside)";

    // Without "max" there is no bar column, and without a model neither.
    Loaded noMax(
        "{type:'graph', name:'g', model:{type:'multinumber', name:'h', id:'U2', c:{type:'number'}}}");
    EXPECT_FALSE(Reference<ITableColumn>(noMax.slot("g")->createTableColumn()));
    Loaded noModel(
        "{type:'number', name:'rx', id:'u1'}, {type:'graph', name:'g', max:10, curves:[{name:'rx'}]}");
    EXPECT_FALSE(Reference<ITableColumn>(noModel.slot("g")->createTableColumn()));
}

// A graph that fails a check is dropped from its type while the type itself still loads, and each
// failure logs exactly one line.
TEST(GraphKind, RealizationRefusesWhatItCannotRead)
{
    // The first three cases name a slot that doesn't exist, as curve, time and xoffset. The others
    // find the slot but with the wrong type: a plain curve needs a 32-bit number, ll a 64-bit one,
    // bigarray a list of 64-bit numbers plus a time list, and a model a list of 32-bit numbers.
    // The assert numbers are part of the expected text.
    struct Case {
        const char* slots;
        const char* log;
    } cases[] = {
        {"{type:'graph', name:'g', curves:[{name:'nosuch'}]}", "ASSERT in gen/slots:9628\n"},
        {"{type:'number', name:'rx', id:'u1'}, {type:'graph', name:'g', curves:[{name:'rx', time:'nosuch'}]}",
         "ASSERT in gen/slots:9633\n"},
        {"{type:'number', name:'rx', id:'u1'}, {type:'graph', name:'g', xoffset:'x', curves:[{name:'rx'}]}",
         "ASSERT in gen/slots:9638\n"},
        {"{type:'string', name:'s', id:'s1'}, {type:'graph', name:'g', curves:[{name:'s'}]}",
         "ERROR: graph <g>: slot <s> is not a 32-bit number\n"},
        {"{type:'number', name:'rx', id:'u1'}, {type:'graph', name:'g', curves:[{name:'rx', ll:1}]}",
         "ERROR: graph <g>: slot <rx> is not a 64-bit number\n"},
        {"{type:'multinumber', name:'v', id:'U1', c:{type:'number'}}, {type:'graph', name:'g', bigarray:1, "
         "curves:[{name:'v', "
         "time:'v'}]}",
         "ERROR: graph <g>: slot <v> is not a list of 64-bit numbers\n"},
        {"{type:'multibignumber', name:'v', id:'Q1', c:{type:'bignumber'}}, {type:'graph', name:'g', "
         "bigarray:1, curves:[{name:'v'}]}",
         "ERROR: graph <g>: curve <v> has no time list\n"},
        {"{type:'graph', name:'g', model:{type:'string', name:'h', id:'s2'}}",
         "ERROR: graph <g>: slot <h> is not a list of 32-bit numbers\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slots);
        std::string log;
        {
            // Must be in place before the object below is built, because the checks run and log
            // while the type is loading.
            LogCapture capture;
            Loaded l(c.slots);
            log = capture.text();
            ASSERT_TRUE(l.t);
            EXPECT_EQ(nullptr, l.slot("g"));
        }
        EXPECT_EQ(c.log, log);
    }
}

// The entry of an unknown kind between the two graphs is left out, and the box still shows both of
// its neighbours.
TEST(GraphKind, AGraphBoxStacksItsGraphsAndPassesLoadsOn)
{
    TestConvertorHost host;
    Loaded l(
        "{type:'number', name:'a', id:'u1'}, {type:'number', name:'b', id:'u2'},"
        "{type:'graphbox', name:'box', graphs:[{type:'graph', name:'ga', curves:[{name:'a'}]},"
        " {type:'nosuchkind'}, {type:'graph', name:'gb', curves:[{name:'b'}]}]}");
    ASSERT_TRUE(l.o && l.slot("box"));
    RecordedForm form;
    // One place per slot of the type, looked up by the slot's index. The graphs inside the box
    // have places here too, although they get no rows of their own.
    Views views(l.t->slots.size());
    l.t->fillForm(nullptr, &form, l.o, false, views);
#ifndef _WIN32
    EXPECT_NE(std::string::npos, form.all().find("row box: graphBoxView() [?, ?]")) << form.all();
#endif
    EXPECT_EQ(std::string::npos, form.all().find("row ga")) << "the graphs are in the box only";
    IView* box = views.at((uint32_t)l.slot("box")->index);
    GraphSeriesView* ga = seriesOf(views.at((uint32_t)l.slot("ga")->index));
    ASSERT_TRUE(box && ga);
    host.uptime = 7;
    l.at<uint32_t>("a") = 3;
    // Only the box is loaded, so the sample at uptime 7 can reach the inner graph's model only
    // through it.
    box->load();
    EXPECT_EQ("7:3", samples(ga->model(), 0));

    // A non-public box shows nothing.
    Loaded hidden(
        "{type:'number', name:'a', id:'u1'},"
        "{type:'graphbox', name:'box', nonpublic:1, graphs:[{type:'graph', name:'ga', "
        "curves:[{name:'a'}]}]}");
    RecordedForm none;
    hidden.t->fillForm(nullptr, &none, hidden.o, false);
    EXPECT_EQ(std::string::npos, none.all().find("box")) << none.all();
}

// The graph is given to the box and not to the type, yet after resolve() the type finds it by name
// and its curve points at the very slot that was added.
TEST(GraphKind, BuildersMakeTheSameGraphsInCode)
{
    TestConvertorHost host;
    CType t;
    SNumber& rx = snumber("rx", nullptr);
    SGraph* g = sgraph();
    g->setName("g");
    g->addCurve(&rx, false).addColor(10, Color(0, 255, 0));
    // A model asked for once curves exist without one is refused.
    std::string log;
    // The refused slot joins no graph and no type, so this reference is what holds it.
    Reference<Slot> h(&snumber("h", nullptr));
    {
        LogCapture capture;
        EXPECT_FALSE(g->setModel(h.get()));
        log = capture.text();
    }
    EXPECT_EQ("ASSERT in gen/slots:9588\n", log);
    SGraphBox* box = sgraphbox();
    box->setName("box");
    box->addGraph(g);
    SToggle* toggle = stoggle();
    toggle->setName("mode");
    toggle->addMode("a").addMode("b");
    t.add(rx).add(*box).add(*toggle);
    t.resolve();
    ASSERT_EQ(g, t.slot("g"));
    ASSERT_EQ(&rx, g->curves[0].value);
    DescriptorObject* o = t.createObject();
    o->retain();
    Reference<IView> v(g->createView(nullptr, o, false));
    GraphSeriesView* series = seriesOf(v.get());
    ASSERT_TRUE(series);
    host.uptime = 50;
    *reinterpret_cast<uint32_t*>(static_cast<char*>(o->record()) + rx.offset) = 12;
    v->load();
    EXPECT_EQ("50:12", samples(series->model(), 0));
    EXPECT_EQ(2u, toggle->modes.size());
    // The view was made for this object, so it is dropped before the object is released.
    v = nullptr;
    o->release();
}

// ---- toggle ---------------------------------------------------------------------------

// A toolbar of buttons by id, with their visibility, whose clicks the test makes.
struct Buttons : IModeButtons {
    struct Button {
        int id;
        std::string text;
        Reference<EventListener> click;
        bool visible;
    };
    std::vector<Button> list;
    // Where automatic ids start. The explicit ids used in these tests, from 40 up, stay below it
    // and can't collide.
    int nextFree = 100;
    int addButton(int id, const string& text, EventListener* click) override
    {
        // -1 asks for a free id, so the caller has to keep the returned id to reach the button
        // later.
        if (id == -1)
            id = nextFree++;
        // A new button starts out visible; the toggle has to hide those it doesn't offer, or
        // shown() would list them all.
        list.push_back(Button{id, str(text), click, true});
        return id;
    }
    void setButtonVisible(int id, bool visible) override
    {
        for (Button& b : list)
            if (b.id == id)
                b.visible = visible;
    }
    // The texts of the visible buttons.
    std::string shown() const
    {
        std::string out;
        for (const Button& b : list)
            if (b.visible)
                out += (out.empty() ? "" : ",") + b.text;
        return out;
    }
    void clickShown()
    {
        for (Button& b : list)
            if (b.visible) {
                // Holds the listener for the length of its own call, whatever the click does to
                // the buttons.
                Reference<EventListener> keep(b.click);
                keep->onEvent(nullptr);
                // Stops after one click, because the click itself changes which button is visible.
                // Going from mode 2 to 0 hides the first button and shows the second, which the
                // loop would reach next and click as well.
                return;
            }
    }
};

// Global because the maker is a plain function and can't carry the toolbar along.
Reference<Buttons> toolbar;
IModeButtons* testButtons(IViewHost*)
{
    return toolbar.get();
}

// Stands before the ToggleForm in a test, since filling the form asks the maker for the buttons. A
// second scope in the same test replaces the toolbar, which then belongs to the newer window.
struct ToolbarScope {
    ToolbarScope()
    {
        toolbar = new Buttons;
        setModeButtonsMaker(testButtons);
    }
    ~ToolbarScope()
    {
        // The maker goes first, so that none is left that would hand out the dropped toolbar.
        setModeButtonsMaker(nullptr);
        toolbar = nullptr;
    }
};

// One window with a toggle and a number slot. The name defaults to "t" and must match the one in
// the toggle's text, because the record and the view are both looked up by it. Only the pointer is
// kept, so it has to outlive the form.
struct ToggleForm {
    explicit ToggleForm(const std::string& toggle, const char* slotName = "t")
        : l(std::string("{type:'number', name:'n', id:'u1'}, ") + toggle), name(slotName)
    {
        // Made in the body because its size comes from the type, which l has loaded by then.
        views = new Views(l.t->slots.size());
    }
    ~ToggleForm() { delete views; }
    ToggleView* fill(uint32_t mode)
    {
        // The mode is written before filling, so that the new view picks its visible button from
        // it.
        l.at<uint32_t>(name) = mode;
        l.t->fillForm(nullptr, &form, l.o, false, *views);
        // Null when the toggle got no view, as happens without a toolbar.
        return dynamic_cast<ToggleView*>(views->at((uint32_t)l.slot(name)->index));
    }
    Loaded l;
    const char* name;
    RecordedForm form;
    Views* views;
};

// The visible button names the mode a click leads to, not the current one, and the modes go round:
// from 2 of 3 the clicks lead to 0, then 1, then 2.
TEST(ToggleKind, TheShownButtonOffersTheNextModeAndAClickTakesIt)
{
    ToolbarScope scope;
    ToggleForm f("{type:'toggle', name:'t', modes:['Bytes', 'Packets', 'Errors']}");
    ASSERT_TRUE(f.l.slot("t"));
    ToggleView* v = f.fill(2);
    ASSERT_TRUE(v);
    EXPECT_NE(std::string::npos, f.form.all().find("row t: ?\npersistent")) << f.form.all();
    EXPECT_EQ("Bytes", toolbar->shown()) << "mode 2 offers mode 0";
    ASSERT_EQ(3u, v->buttonIds().size());
    EXPECT_NE(v->buttonIds()[0], v->buttonIds()[1]) << "automatic ids are distinct";
    EXPECT_NE(v->buttonIds()[1], v->buttonIds()[2]);

    int changes = 0;
    // Counts the change events a listener receives, one for each of the first two clicks.
    struct Counter : EventListener {
        int* n;
        explicit Counter(int* n) : n(n) {}
        void onEvent(IEvent*) override { ++*n; }
    };
    Reference<EventListener> counter(new Counter(&changes));
    v->addListener(counter);
    toolbar->clickShown();
    EXPECT_EQ(0u, f.l.at<uint32_t>("t"));
    EXPECT_EQ("Packets", toolbar->shown());
    toolbar->clickShown();
    EXPECT_EQ(1u, f.l.at<uint32_t>("t"));
    EXPECT_EQ("Errors", toolbar->shown());
    EXPECT_EQ(2, changes);
    v->removeListener(counter);
    // The click still moves the mode from 1 to 2; only the count stays as it was.
    toolbar->clickShown();
    EXPECT_EQ(2, changes) << "a removed listener hears nothing";
}

// The mode is kept in the message under the toggle's name as a packed 32-bit number. Two clicks
// from mode 0 make it 2.
TEST(ToggleKind, TheModeIsSavedWithTheWindowAndRestored)
{
    ToolbarScope scope;
    ToggleForm f("{type:'toggle', name:'t', id:40, modes:['One', 'Two', 'Three']}");
    ToggleView* v = f.fill(0);
    ASSERT_TRUE(v);
    // An explicit id belongs to the first button and the following ones count up from it: 40, 41,
    // 42.
    EXPECT_EQ(40, v->buttonIds()[0]);
    EXPECT_EQ(42, v->buttonIds()[2]);
    toolbar->clickShown();
    toolbar->clickShown();
    Reference<IMessage> state(createMessage());
    v->save(state, 0);
    ASSERT_TRUE(state->get(string("t")));
    EXPECT_EQ(str(packData(2u)), str(*state->get(string("t"))));

    // A new window over an object in mode 0 takes the saved mode.
    ToolbarScope again;
    ToggleForm g("{type:'toggle', name:'t', id:40, modes:['One', 'Two', 'Three']}");
    ToggleView* w = g.fill(0);
    ASSERT_TRUE(w);
    w->load(state.get());
    EXPECT_EQ(2u, g.l.at<uint32_t>("t"));
    EXPECT_EQ("One", toolbar->shown());

    // A saved entry of another length is ignored; an index past the last mode gives 0.
    state->set(string("t"), string("\x01\x00", 2));
    // The entry just set has two bytes, not the four of a packed uint32_t, so the mode stays at 2.
    // Its length is passed explicitly because the text contains a zero byte.
    w->load(state.get());
    EXPECT_EQ(2u, g.l.at<uint32_t>("t"));
    state->set(string("t"), packData(7u));
    w->load(state.get());
    // 7 lies past the last of three modes and falls back to 0, so the button now offers mode 1,
    // "Two".
    EXPECT_EQ(0u, g.l.at<uint32_t>("t"));
    EXPECT_EQ("Two", toolbar->shown());
}

// The window's record also holds the window manager's keys: a toggle named like one of
// them must neither overwrite it nor read it back as its mode.
TEST(ToggleKind, AModeNamedLikeAWindowKeyKeepsApartFromIt)
{
    const char* windowKeys[] = {"bounds", "maxz", "type", "subtype"};
    // The length is given because the bytes include zeros, which would end a plain C string early.
    const std::string bounds("\x0a\x00\x00\x00\x14\x00\x00\x00\x90\x01\x00\x00\x2c\x01\x00\x00", 16);
    for (const char* label : {"bounds", "maxz", "type", "subtype", "toggle:type"}) {
        SCOPED_TRACE(label);
        Reference<IMessage> record(createMessage());
        record->set(string("bounds"), string(bounds.data(), (uint32_t)bounds.size()));
        // 1 would also be a valid mode here, so a toggle that took a window value for its own
        // would show mode 1 and not the expected 0.
        record->set(string("maxz"), packData(1u));
        record->set(string("type"), packData(1u));
        record->set(string("subtype"), packData(1u));
        {
            ToolbarScope scope;
            ToggleForm f(std::string("{type:'toggle', name:'") + label + "', modes:['a', 'b', 'c']}", label);
            ToggleView* v = f.fill(0);
            ASSERT_TRUE(v);
            v->load(record.get());
            EXPECT_EQ(0u, f.l.at<uint32_t>(label)) << "the window manager's value is not the mode";
            // 2 differs from both the starting mode 0 and the window's 1, so the window opened
            // again below can only have it from the toggle's own entry.
            v->setMode(2);
            v->save(record.get(), 0);
        }
        EXPECT_EQ(bounds, str(*record->get(string("bounds"))));
        for (const char* key : windowKeys) {
            if (std::string(key) != "bounds") {
                EXPECT_EQ(str(packData(1u)), str(*record->get(string(key)))) << key << " kept";
            }
        }

        // A window opened again takes the mode the toggle saved.
        ToolbarScope again;
        ToggleForm g(std::string("{type:'toggle', name:'") + label + "', modes:['a', 'b', 'c']}", label);
        ToggleView* w = g.fill(0);
        ASSERT_TRUE(w);
        w->load(record.get());
        EXPECT_EQ(2u, g.l.at<uint32_t>(label));
    }
    // Another label keeps its plain name, as records saved before hold it; "toggle:type"
    // and "type" never share a key.
    ToolbarScope scope;
    ToggleForm f("{type:'toggle', name:'Unit', modes:['a', 'b']}", "Unit");
    ToggleView* v = f.fill(1);
    ASSERT_TRUE(v);
    Reference<IMessage> record(createMessage());
    v->save(record.get(), 0);
    ASSERT_TRUE(record->get(string("Unit")));
    EXPECT_EQ(str(packData(1u)), str(*record->get(string("Unit"))));
}

// Three edge cases: a toggle with an empty mode list, a window without buttons, and a toggle that
// has a router id.
TEST(ToggleKind, NamesItsStateByTheSkinAndNeedsAToolbar)
{
    {
        // Without modes: no buttons, and a restored mode is 0 with nothing to switch.
        ToolbarScope scope;
        ToggleForm f("{type:'toggle', name:'t'}");
        // Starts at 5 so that the 0 expected after loading must have been written by load(), not
        // left over from the start.
        ToggleView* v = f.fill(5);
        ASSERT_TRUE(v);
        EXPECT_TRUE(toolbar->list.empty());
        Reference<IMessage> state(createMessage());
        state->set(string("t"), packData(3u));
        v->load(state.get());
        EXPECT_EQ(0u, f.l.at<uint32_t>("t"));
        v->next();
        EXPECT_EQ(0u, f.l.at<uint32_t>("t"));
    }
    {
        // A window without a toolbar gets no toggle.
        std::string log;
        // Built outside the capture, so the one logged line comes from filling the form: the type
        // loads with its toggle, and the refusal comes only when a view is wanted.
        ToggleForm f("{type:'toggle', name:'t', modes:['a', 'b']}");
        {
            LogCapture capture;
            EXPECT_EQ(nullptr, f.fill(0));
            log = capture.text();
        }
        EXPECT_EQ("ASSERT in gen/slots:9919\n", log);
    }
    {
        // The mode never travels to the router.
        ToolbarScope scope;
        ToggleForm f("{type:'toggle', name:'t', id:'u9', modes:['a', 'b']}");
        // A mode other than 0, so its absence from the message can't be put down to a default
        // value being left out.
        f.l.at<uint32_t>("t") = 1;
        nv::message m = f.l.pack();
        EXPECT_FALSE(m.hasU32(nv::keyOf(9, TAG_U32)));
    }
}

}  // namespace
