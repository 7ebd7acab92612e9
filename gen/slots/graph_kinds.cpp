/*
 * Provides four slot kinds, filled from descriptor nodes or by calls: a rate derived from a
 * counter, a set of mode buttons, a graph and a box of graphs. Each is filled first, then realized
 * against a SlotMaster, which finds slots by name and gives values their places in the record;
 * views, columns and updates rely on that. A rate recomputes itself as a post-unpack step from a
 * baseline it keeps in the record. Graphs read other slots' values, so realization checks their
 * kinds first. Slots found by name are borrowed, while slots a kind makes or takes over are
 * retained and released with it.
 */
#include "gen/slots/graph_kinds.h"

#include <stdlib.h>
#include <string.h>

#include "api/objwin/view_host.h"
#include "foundation/stream.h"
#include "gen/holders/js_node.h"
#include "gen/skin.h"
#include "gen/slots/graph_views.h"
#include "gen/slots/multi_kinds.h"
#include "gen/slots/slot_factory.h"
#include "gen/slots/slot_master.h"
#include "gen/slots/tick_source.h"
#include "gen/type/ctype.h"
#include "vuz/convertor/composite.h"
#include "vuz/convertor/convertor.h"
#include "vuz/convertor/rate.h"
#include "vuz/graph/array_graph_model.h"
#include "vuz/graph/sliding_graph_model.h"
#include "vuz/table/table_column.h"
#include "vuz/view/view_factories.h"

namespace {

// A plain value that only reserves room in the record.
class Storage : public Slot {
public:
    explicit Storage(uint32_t n) : size(n) {}
    ValueKind valueKind() const override { return ValueKind::plain(size); }
    uint32_t size;
};

// Reads n bytes, at most 8, as a number whose upper bytes stay zero. Going through memcpy means
// the offset needs no alignment.
uint64_t load(const void* record, uint32_t offset, uint32_t n)
{
    uint64_t v = 0;
    memcpy(&v, static_cast<const char*>(record) + offset, n);  // little-endian low bytes
    return v;
}

// Writes the low n bytes of v; higher bytes are dropped, so n must match the width the value was
// placed with.
void store(void* record, uint32_t offset, uint32_t n, uint64_t v)
{
    memcpy(static_cast<char*>(record) + offset, &v, n);
}

// Digits come out lowest first and are then reversed: 305 fills the buffer with 5, 0, 3. The do
// loop makes zero give "0", and 24 characters hold the 20 digits of the largest 64-bit value.
string decimal(uint64_t v)
{
    char buffer[24];
    int n = 0;
    do {
        buffer[n++] = (char)('0' + v % 10);
        v /= 10;
    } while (v);
    string s;
    while (n)
        s += buffer[--n];
    return s;
}

}  // namespace

// The starting scales equal what read() computes for a "scale" key without a usable number (8 or
// 1, times 1000), so a descriptor may leave the key out.
SChangeRate::SChangeRate(Kind k)
    : kind(k), counterName(nullptr), counter(nullptr), previous(nullptr), tick(nullptr),
      scale(k == BIG_BIT_RATE ? 8000 : 1000)
{}

// The counter is not released: it was found by name and is only borrowed, while previous and tick
// were retained in realize().
SChangeRate::~SChangeRate()
{
    freeText(counterName);
    if (previous)
        previous->release();
    if (tick)
        tick->release();
}

void SChangeRate::read(const JSNode* node)
{
    ATextSlot::setup(node);
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name)
            continue;
        if (keyIs(k->name, "value")) {
            freeText(counterName);
            counterName = k->dupText();
        } else if (keyIs(k->name, "scale")) {
            // The factor 1000 makes the result a rate per 1000 ticks. Going through 32 bits
            // unsigned keeps the product well inside 64 bits.
            scale = (uint64_t)(uint32_t)k->intValue(kind == BIG_BIT_RATE ? 8 : 1) * 1000u;
        }
    }
}

// Needs the counter's name from read(). The counter is looked up and checked before anything is
// placed, so a bad reference fails without reserving room in the record.
bool SChangeRate::realize(SlotMaster* master)
{
    readOnly = true;
    if (!counterName) {
        descriptorAssert("gen/slots", kind == RATE ? 9035 : 9140);
        return false;
    }
    Slot* c = master->slot(counterName);
    if (!c) {
        descriptorAssert("gen/slots", kind == RATE ? 9037 : 9142);
        return false;
    }
    // The counter is read as a number of the rate's width at its offset.
    if (c->valueKind() != ValueKind::plain(width())) {
        cout << "ERROR: " << kindName() << " <" << (name ? name : "") << ">: slot <" << counterName
             << "> is not a " << width() * 8 << "-bit counter" << endl;
        return false;
    }
    counter = c;
    // Made once and kept, so realizing again reuses the same two helper slots instead of leaking
    // them.
    if (!previous) {
        previous = new Storage(width());
        previous->retain();
        tick = new Storage(4);
        tick->retain();
    }
    // All three values need their offsets before the post-unpack step is registered, because
    // update() reads and writes through them.
    if (!master->placeSlot(previous, width(), false, false) || !master->placeSlot(tick, 4, false, false) ||
        !master->placeSlot(this, width(), false, false))
        return false;
    master->type()->addPostUnpack(this);
    return true;
}

// Only the counter is reported; previous and tick belong to this slot and no name leads to them.
bool SChangeRate::refersTo(const Slot* other) const
{
    return counter == other;
}

member SChangeRate::getMbr()
{
    return member(offset, mbr_type_generic(width()));
}

// The baseline travels with the rate. If only the rate were copied, the next update of the copy
// would measure from whatever previous count and tick its record held. Needs a realized slot,
// since previous and tick are used unchecked.
void SChangeRate::copy(void* record, const void* source)
{
    uint32_t n = width();
    store(record, offset, n, load(source, offset, n));
    store(record, previous->offset, n, load(source, previous->offset, n));
    store(record, tick->offset, 4, load(source, tick->offset, 4));
}

// Compares the counter with the baseline in the record and stores the growth as a rate. The rate,
// the previous count and the tick all live in the record, so one slot serves many records
// independently.
void SChangeRate::update(void* record)
{
    if (!counter)
        return;
    uint32_t n = width();
    uint64_t c = load(record, counter->offset, n);
    uint64_t p = load(record, previous->offset, n);
    uint32_t t = (uint32_t)load(record, tick->offset, 4);
    uint32_t now = descriptorTicks();
    // A record with no baseline yet only takes one: the rate is left alone, since a single sample
    // gives no difference.
    if (t == 0 && p == 0) {
        store(record, tick->offset, 4, now);
        store(record, previous->offset, n, c);
        return;
    }
    // Unsigned subtraction survives a wrap of the tick value: from 0xFFFFFF00 to 0x300 gives
    // 0x400, that is 1024.
    uint32_t elapsed = now - t;
    // Too short a gap leaves the baseline untouched, so gaps add up: with updates 400 ticks apart,
    // 400 and 800 are skipped and 1200 is used. It also keeps zero out of the division below.
    if (elapsed <= 900)
        return;
    // The difference is taken at the counter's width and its sign tells growth from a reset. A
    // 32-bit counter going from 0xFFFFFFF0 to 0x10 gives 32 and counts as growth; one going from
    // 1000 to 0 gives a negative value, and the old rate stays.
    bool grew = n == 4 ? (int32_t)((uint32_t)c - (uint32_t)p) >= 0 : (int64_t)(c - p) >= 0;
    if (grew) {
        uint64_t diff = n == 4 ? (uint64_t)((uint32_t)c - (uint32_t)p) : c - p;
        // A 64-bit difference times the scale can pass 64 bits before the division.
        unsigned __int128 rate = (unsigned __int128)diff * scale / elapsed;
        // A growth of 500 over 2000 ticks stores 250 with scale 1000, and 2000 with scale 8000.
        store(record, offset, n, rate > UINT64_MAX ? UINT64_MAX : (uint64_t)rate);
    }
    // The baseline moves even when the counter fell, so the next update measures from the new,
    // lower count.
    store(record, previous->offset, n, c);
    store(record, tick->offset, 4, now);
}

IConvertor* SChangeRate::createConvertor()
{
    return kind == RATE       ? decimalConvertor()
           : kind == BIG_RATE ? bigDecimalConvertor()
                              : bigBitrateConvertor();
}

// Gives the bare stored number, without the units or formatting of the convertor; no record gives
// an empty text.
string SChangeRate::valueText(const void* record)
{
    return record ? decimal(load(record, offset, width())) : string();
}

ValueKind SChangeRate::valueKind() const
{
    return ValueKind::plain(width());
}

const char* SChangeRate::kindName() const
{
    return kind == RATE ? "changerate" : kind == BIG_RATE ? "bigchangerate" : "bigbitchangerate";
}

SToggle::SToggle() : firstId(0)
{}

SToggle::~SToggle()
{
    for (char* m : modes)
        freeText(m);
}

// A repeated "modes" key replaces the earlier list, so the old texts are freed first. Elements
// that yield no text are skipped.
void SToggle::read(const JSNode* node)
{
    setup(node);
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name)
            continue;
        if (keyIs(k->name, "id")) {
            firstId = k->intValue(0);
        } else if (keyIs(k->name, "modes")) {
            for (char* m : modes)
                freeText(m);
            modes.clear();
            for (const JSNode* e = k->firstChild(); e; e = e->next)
                if (char* text = e->dupText())
                    modes.push_back(text);
        }
    }
}

// The text is duplicated, so the caller keeps its own; null becomes an empty mode rather than
// being skipped.
SToggle& SToggle::addMode(const char* text)
{
    modes.push_back(dupText(orEmpty(text)));
    return *this;
}

bool SToggle::realize(SlotMaster* master)
{
    // The chosen mode stays in the window: placed, never bound.
    return master->placeSlot(this, 4, false, false);
}

// Every check comes before the view is made, so a hidden slot, a form without mode buttons or an
// object without a value adds nothing. A form lacking the buttons is also reported.
void SToggle::addToForm(Skin* skin, IViewHost* form, IObject* object, bool, Views& views)
{
    Skin* entry = skinEntry(skin);
    if (!form || !shownBy(entry, false))
        return;
    Reference<IModeButtons> buttons(modeButtonsOf(form));
    if (!buttons) {
        descriptorAssert("gen/slots", 9919);
        return;
    }
    // The view gets the address of the mode inside the object, not a copy of its value.
    uint32_t* mode = static_cast<uint32_t*>(valueIn(object));
    if (!mode)
        return;
    // A skin's name wins over the slot's own, but an empty one does not.
    string label = entry && entry->name.length() ? entry->name : string(orEmpty(name));
    Reference<ToggleView> view(new ToggleView(mode, label, buttons));
    vector<string> texts;
    for (char* m : modes)
        texts.push_back(string(m));
    view->addModes(firstId, texts);
    views.add(this, view.get());
    // The buttons are in the toolbar: the row has neither label nor editor.
    form->addView(string(orEmpty(name)), view.get(), string());
    form->addPersistentChild(view.get());
}

member SToggle::getMbr()
{
    return member(offset, mbr_type_generic(4));
}

ValueKind SToggle::valueKind() const
{
    return ValueKind::plain(4);
}

const char* SToggle::kindName() const
{
    return "toggle";
}

// The kind is settled before read(), because the default of the "scale" key depends on it. Any
// type text other than the two big ones gives the plain rate.
Slot* makeChangeRateSlot(const JSNode* node)
{
    const JSNode* t = node->typeNode();
    SChangeRate::Kind k = t->valueIs("bigchangerate")      ? SChangeRate::BIG_RATE
                          : t->valueIs("bigbitchangerate") ? SChangeRate::BIG_BIT_RATE
                                                           : SChangeRate::RATE;
    SChangeRate* s = new SChangeRate(k);
    s->read(node);
    return s;
}

Slot* makeToggleSlot(const JSNode* node)
{
    return readSlotOf<SToggle>(node);
}

SToggle* stoggle()
{
    return new SToggle();
}

// ---- graph --------------------------------------------------------------------------

namespace {

// "#RRGGBB"; anything else leaves black.
Color readColour(const JSNode* node)
{
    const char* text = node && node->kind == JS_STRING ? node->value.text : nullptr;
    if (!text || text[0] != '#' || strlen(text) != 7)
        return Color(0, 0, 0);
    // Each digit is checked because strtoul alone would accept a sign, leading blanks or a second
    // "0x". "#1E90FF" then splits into 30, 144 and 255.
    for (int i = 1; i < 7; ++i) {
        char c = text[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return Color(0, 0, 0);
    }
    unsigned long v = strtoul(text + 1, nullptr, 16);
    return Color((int)(v >> 16 & 0xFF), (int)(v >> 8 & 0xFF), (int)(v & 0xFF));
}

// Releases the value only when the curve owns it; a value found by name, and the time slot, are
// borrowed. Pointers are cleared so that a second call does no harm.
void freeCurve(GraphCurve& c)
{
    freeText(c.name);
    freeText(c.timeName);
    if (c.ownsValue && c.value)
        c.value->release();
    c.name = c.timeName = nullptr;
    c.value = nullptr;
}

// The graph reads the value it names at its offset as this kind: a mismatch loses the
// graph, with a line that says why.
bool expectKind(const SGraph* graph, Slot* slot, ValueKind kind, const char* what)
{
    if (slot->valueKind() == kind)
        return true;
    cout << "ERROR: graph <" << orEmpty(graph->name) << ">: slot <" << orEmpty(slot->name) << "> is not "
         << what << endl;
    return false;
}

}  // namespace

SGraph::SGraph()
    : bigArray(false), compact(false), arrayOffset(0), maximum(0), xoffsetName(nullptr), xoffset(nullptr),
      model(nullptr)
{}

SGraph::~SGraph()
{
    for (GraphCurve& c : curves)
        freeCurve(c);
    freeText(xoffsetName);
    if (model)
        model->release();
}

// Collects texts and owned slots only; names are resolved later in realize(), so keys may come in
// any order. A repeated key replaces what the earlier one set.
void SGraph::read(const JSNode* node)
{
    setup(node);
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name)
            continue;
        if (keyIs(k->name, "curves")) {
            for (GraphCurve& c : curves)
                freeCurve(c);
            curves.clear();
            for (const JSNode* e = k->firstChild(); e; e = e->next) {
                if (e->kind != JS_OBJECT)
                    continue;
                GraphCurve c = {nullptr, nullptr, false, nullptr, nullptr, false};
                for (const JSNode* f = e->firstChild(); f; f = f->next) {
                    if (!f->name)
                        continue;
                    if (!strcmp(f->name, "name")) {
                        freeText(c.name);
                        c.name = f->dupText();
                    } else if (!strcmp(f->name, "value")) {
                        // A slot of the curve's own; a text names nothing here.
                        if (f->kind == JS_STRING)
                            continue;
                        if (Slot* s = readSlot(f, nullptr)) {
                            // The new slot is retained before the old one is released, and
                            // ownsValue marks that freeCurve() must release it. A curve without an
                            // owned value is looked up by its name in resolveCurve().
                            s->retain();
                            if (c.ownsValue && c.value)
                                c.value->release();
                            c.value = s;
                            c.ownsValue = true;
                        }
                    } else if (!strcmp(f->name, "time")) {
                        freeText(c.timeName);
                        c.timeName = f->dupText();
                    } else if (!strcmp(f->name, "ll")) {
                        c.wide = f->intValue(0) != 0;
                    }
                }
                curves.push_back(c);
            }
        } else if (keyIs(k->name, "model")) {
            if (Slot* s = readSlot(k, nullptr)) {
                s->retain();
                if (model)
                    model->release();
                model = s;
            }
        } else if (keyIs(k->name, "max")) {
            maximum = k->intValue(0);
        } else if (keyIs(k->name, "offset")) {
            arrayOffset = k->intValue(0);
        } else if (keyIs(k->name, "compact")) {
            compact = k->intValue(0) != 0;
        } else if (keyIs(k->name, "bigarray")) {
            bigArray = k->intValue(0) != 0;
        } else if (keyIs(k->name, "xoffset")) {
            freeText(xoffsetName);
            xoffsetName = k->dupText();
        } else if (keyIs(k->name, "colors")) {
            levels.clear();
            colours.clear();
            for (const JSNode* e = k->firstChild(); e; e = e->next) {
                const JSNode* level = e->find("level");
                // Level and colour are always added as a pair, with 0 or black for a missing part,
                // so the two lists keep equal length.
                levels.push_back(level ? (uint32_t)level->intValue(0) : 0);
                colours.push_back(readColour(e->find("color")));
            }
        }
    }
}

// A named slot is not held here: only its name is copied, and resolveCurve() finds it again. An
// unnamed one could not be found that way, so it is retained. A null value gives a curve without a
// name, which fails when the graph is realized.
SGraph& SGraph::addCurve(Slot* value, bool wide)
{
    GraphCurve c = {dupText(value ? value->name : nullptr), nullptr, false, nullptr, nullptr, wide};
    // A slot the type holds already is found by its name; any other becomes the curve's own.
    if (value && !value->name) {
        value->retain();
        c.value = value;
        c.ownsValue = true;
    }
    curves.push_back(c);
    return *this;
}

SGraph& SGraph::addColor(uint32_t level, const Color& colour)
{
    levels.push_back(level);
    colours.push_back(colour);
    return *this;
}

// When building by calls, the model must be set before the first curve; otherwise the call is
// refused and the slot is not retained. Once a model is set it may be replaced.
bool SGraph::setModel(Slot* slot)
{
    if (!model && curves.size()) {
        descriptorAssert("gen/slots", 9588);
        return false;
    }
    // Retained before the old model is released, so setting the same slot again cannot destroy it
    // in between.
    if (slot)
        slot->retain();
    if (model)
        model->release();
    model = slot;
    return true;
}

// Finds the curve's value and time slots, then checks that their kinds suit the way the graph
// reads them: lists for a big array, single numbers otherwise. A time slot is required for a big
// array and optional for a sliding graph.
bool SGraph::resolveCurve(SlotMaster* master, GraphCurve& c)
{
    if (!c.ownsValue) {
        c.value = c.name ? master->slot(c.name) : nullptr;
        if (!c.value) {
            descriptorAssert("gen/slots", 9628);
            return false;
        }
    }
    c.time = nullptr;
    if (c.timeName) {
        c.time = master->slot(c.timeName);
        if (!c.time) {
            descriptorAssert("gen/slots", 9633);
            return false;
        }
    }
    if (model)
        return true;  // the curves only name the array model's lines
    if (bigArray) {
        if (!c.time) {
            cout << "ERROR: graph <" << orEmpty(name) << ">: curve <" << orEmpty(c.name)
                 << "> has no time list" << endl;
            return false;
        }
        return expectKind(this, c.value, ValueKind::vectorOf(8), "a list of 64-bit numbers") &&
               expectKind(this, c.time, ValueKind::vectorOf(4), "a list of 32-bit numbers");
    }
    return expectKind(this, c.value, ValueKind::plain(c.wide ? 8 : 4),
                      c.wide ? "a 64-bit number" : "a 32-bit number") &&
           (!c.time || expectKind(this, c.time, ValueKind::plain(4), "a 32-bit number"));
}

// All lookups and kind checks come before the first addChild(), so a graph that fails has added no
// children.
bool SGraph::realize(SlotMaster* master)
{
    for (GraphCurve& c : curves)
        if (!resolveCurve(master, c))
            return false;
    // Cleared first so that a result of an earlier realization is not kept.
    xoffset = nullptr;
    if (xoffsetName) {
        xoffset = master->slot(xoffsetName);
        if (!xoffset) {
            descriptorAssert("gen/slots", 9638);
            return false;
        }
        if (!expectKind(this, xoffset, ValueKind::plain(4), "a 32-bit number"))
            return false;
    }
    if (model && !expectKind(this, model, ValueKind::vectorOf(4), "a list of 32-bit numbers"))
        return false;
    // The graph reserves nothing of its own; its own slots take their places as children.
    if (model && model->index == -1)
        master->addChild(this, model);
    // An index of -1 marks a slot without a place; testing it keeps a child from being added
    // twice. Borrowed values are left out, as they have their places already.
    for (GraphCurve& c : curves)
        if (c.ownsValue && c.value->index == -1)
            master->addChild(this, c.value);
    return true;
}

// Compares resolved pointers, so named values and times are reported only once realize() has found
// them.
bool SGraph::refersTo(const Slot* other) const
{
    if (xoffset == other)
        return true;
    for (const GraphCurve& c : curves)
        if (c.value == other || c.time == other)
            return true;
    return false;
}

bool SGraph::forgetChild(Slot*)
{
    return false;  // its model and curves are what it draws
}

// The first curve decides the format for the whole graph, so its value must be resolved by then.
IConvertor* SGraph::createConvertor()
{
    if (curves.empty() || !curves[0].value)
        return nullptr;
    Slot* value = curves[0].value;
    IConvertor* inner = nullptr;
    // For lists of samples the numbers drawn are the elements, so the element's convertor is used,
    // not the list's.
    if (bigArray && !model) {
        SMulti* list = dynamic_cast<SMulti*>(value);
        if (list && list->element)
            inner = list->element->convertor();
    } else {
        inner = value->convertor();
    }
    if (!inner)
        return nullptr;
    // The postfix is set off by a blank: with "ms" a value of 12 reads "12 ms".
    if (value->postfix && value->postfix[0]) {
        string text(" ");
        text += value->postfix;
        return postfixConvertor(inner, text);
    }
    return inner;
}

// Picks the data model and the matching view variant together: an array model when the graph has
// one, otherwise a sliding model fed from lists or from single values. The view must be told the
// variant that fits its model.
IView* SGraph::createView(Skin* skin, IObject* object, bool)
{
    Skin* entry = skinEntry(skin);
    if (!object || !shownBy(entry, true))
        return nullptr;
    vector<string> labels;
    vector<Color> lineColours;
    for (uint32_t i = 0; i < curves.size(); ++i) {
        string label(orEmpty(curves[i].name));
        label += ": ";
        labels.push_back(label);
        // Curve colours are asked for by number starting at 1, not 0.
        lineColours.push_back(graphCurveColour(i + 1));
    }
    IConvertor* values = convertor();
    Reference<IGraphModel> graphModel;
    GraphSeriesView::Variant variant;
    if (model) {
        // A negative offset is sign-extended to 64 bits, and a maximum of zero or below is passed
        // as 0.
        graphModel =
            createArrayGraphModel(vector<int32_t>(), curves.size(), values, (uint64_t)(int64_t)arrayOffset,
                                  maximum > 0 ? (uint64_t)maximum : 0, compact);
        variant = GraphSeriesView::MODEL;
    } else {
        graphModel = createSlidingGraphModel(curves.size(), values);
        variant = bigArray ? GraphSeriesView::LIST : GraphSeriesView::SLIDING;
    }
    Reference<IView> widget(graphView(graphModel, labels, lineColours));
    return new GraphSeriesView(this, object, graphModel, variant, widget);
}

// Only a graph with an array model and a maximum can be a column. The column receives one size for
// both thresholds and colours, so it depends on the two lists having equal length.
ITableColumn* SGraph::createTableColumn()
{
    if (!model || !maximum)
        return nullptr;
    vector<int32_t> thresholds;
    for (uint32_t l : levels)
        thresholds.push_back((int32_t)l);
    return historyBarsColumn(model->getMbr(), arrayOffset, (uint32_t)maximum, thresholds.data(),
                             colours.data(), colours.size());
}

const char* SGraph::kindName() const
{
    return "graph";
}

Slot* makeGraphSlot(const JSNode* node)
{
    return readSlotOf<SGraph>(node);
}

SGraph* sgraph()
{
    return new SGraph();
}

// ---- graphbox -----------------------------------------------------------------------

SGraphBox::SGraphBox()
{}

SGraphBox::~SGraphBox()
{
    for (Slot* g : graphs)
        g->release();
}

// Graphs are appended, so a second "graphs" key adds to the first. Elements that give no slot are
// skipped.
void SGraphBox::read(const JSNode* node)
{
    setup(node);
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name || strcmp(k->name, "graphs"))
            continue;
        for (const JSNode* e = k->firstChild(); e; e = e->next)
            if (Slot* s = readSlot(e, nullptr))
                addGraph(s);
    }
}

// Takes its own reference, which the destructor or forgetChild() gives back; null is ignored.
SGraphBox& SGraphBox::addGraph(Slot* graph)
{
    if (graph) {
        graph->retain();
        graphs.push_back(graph);
    }
    return *this;
}

bool SGraphBox::realize(SlotMaster* master)
{
    for (Slot* g : graphs)
        if (g->index == -1)
            master->addChild(this, g);
    return true;
}

// Unlike a graph, which refuses to lose its parts, the box drops the child and stays usable with
// the rest.
bool SGraphBox::forgetChild(Slot* child)
{
    releaseFrom(graphs, child);
    return true;
}

IView* SGraphBox::createRegisteredView(Skin* skin, IViewHost* form, IObject* object, bool readOnly,
                                       Views& views)
{
    Skin* entry = skinEntry(skin);
    if (!shownBy(entry, true))
        return nullptr;
    vector<IView*> children;
    // Graphs that give no view, such as hidden ones, are left out, and the box is still built from
    // the others.
    for (Slot* g : graphs)
        if (IView* v = g->createRegisteredView(skin, form, object, readOnly, views))
            children.push_back(v);
    Reference<IView> view(graphBoxView(children));
    views.add(this, view.get());
    // The local reference ends on return, so the plain pointer is handed out only when views holds
    // this very view under the slot's index.
    return views.at(index) == view.get() ? view.get() : nullptr;
}

const char* SGraphBox::kindName() const
{
    return "graphbox";
}

Slot* makeGraphBoxSlot(const JSNode* node)
{
    return readSlotOf<SGraphBox>(node);
}

SGraphBox* sgraphbox()
{
    return new SGraphBox();
}
