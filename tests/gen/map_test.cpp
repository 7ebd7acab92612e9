// Map containers at run time: generic types (subtype dispatch, selector values of new
// objects, subtype keys, filtered views, the addable list), inheritance refused where
// it would loop, the table pane a map adds, and the cells of the columns its slots make
// read each router object's own record.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "api/container/filtered_map.h"
#include "api/container/object_map.h"
#include "api/message/message.h"
#include "gen/skin.h"
#include "gen/slots/slot.h"
#include "gen/slots/slot_factory.h"
#include "gen/slots/status_kinds.h"
#include "gen/type/cmap.h"
#include "gen/type/descriptor_object.h"
#include "api/message/ids.h"
#include "tests/gdi/log_capture.h"
#include "tests/gen/descriptor_fixture.h"
#include "tests/gen/recording_pane.h"
#include "tests/gen/type_loader.h"
#include "vuz/convertor/filter.h"
#include "vuz/convertor/text.h"
#include "vuz/table/table_column.h"

namespace {

// G (selector "type") with subtypes A (1), B (2) and, where asked, Z (any value).
const char* const kRules = R"([
  {type:'map', title:'G', path:[40,1], generic:'g', typeon:'type',
   c:[{type:'number', name:'type', id:'u1', ro:1}, {type:'string', name:'name', id:'s2', width:80}]},
  {type:'map', title:'A', inherit:'g', typevalue:1, c:[{type:'number', name:'port', id:'u3', width:40}]},
  {type:'map', title:'B', inherit:'g', typevalue:2}
])";

// Loads a descriptor text and keeps the types it makes for the length of a test. The pointers
// map() gives out are borrowed from types, so they must not outlive the Loaded. The cast in map()
// is unchecked: the title has to be that of a map.
struct Loaded {
    LoadedTypes types;
    explicit Loaded(const char* text) { loadTypes(types, text, strlen(text)); }
    CMap* map(const char* title) { return static_cast<CMap*>(types.byTitle(title)); }
};

// Key 1 as a u32 is the id 'u1' of G's selector slot in kRules. If one of the two changes, the
// other must follow, or the messages no longer select a subtype.
nv::message withType(uint32_t type)
{
    nv::message m;
    m.setU32(nv::keyOf(1, TAG_U32), type);
    return m;
}

// Reads the selector straight from the record's bytes, at the offset of the generic type's slot.
// Pass the generic type even for an object of a subtype, since typeOnSlot is taken from it. The
// copy by memcpy needs no alignment of the field.
uint32_t selectorOf(IObject* o, CMap* generic)
{
    uint32_t v;
    memcpy(&v, static_cast<const char*>(o->record()) + generic->typeOnSlot->offset, 4);
    return v;
}

// A missing object, type or title gives "(none)", so a creation that failed shows up as a mismatch
// in the comparison instead of a crash.
std::string titleOf(IObject* o)
{
    CType* t = o ? o->getCType() : nullptr;
    return t && t->title ? t->title : "(none)";
}

TEST(GenericTypes, AMessageMakesAnObjectOfTheSubtypeItsSelectorNames)
{
    Loaded l(kRules);
    CMap* g = l.map("G");
    ASSERT_TRUE(g && g->typeOnSlot && g->getFactory());
    // Selector 3 belongs to no subtype, so the object falls back to G itself. A selector of 0 and
    // a message with no selector must end the same way, hence the two rows with 0.
    const struct {
        uint32_t selector;
        bool absent;
        const char* type;
    } cases[] = {{1, false, "A"}, {2, false, "B"}, {3, false, "G"}, {0, false, "G"}, {0, true, "G"}};
    for (const auto& c : cases) {
        Reference<IObject> o(g->getFactory()->create(c.absent ? nv::message() : withType(c.selector)));
        EXPECT_EQ(c.type, titleOf(o.get())) << c.selector;
    }
}

TEST(GenericTypes, ASubtypeForAnyValueIsAskedForWhatNoEarlierSiblingClaims)
{
    std::string text(kRules);
    // The last ']' in kRules closes the whole list, so Z becomes the last sibling, after A and B.
    // Selector 2 is then still claimed by B, while 7 matches neither A nor B and falls to Z.
    text.insert(text.rfind(']'), ", {type:'map', title:'Z', inherit:'g', typevalue:4294967295}");
    Loaded l(text.c_str());
    CMap* g = l.map("G");
    Reference<IObject> two(g->getFactory()->create(withType(2)));
    Reference<IObject> seven(g->getFactory()->create(withType(7)));
    EXPECT_EQ("B", titleOf(two.get()));
    EXPECT_EQ("Z", titleOf(seven.get()));
}

TEST(GenericTypes, ANewObjectOfASubtypeCarriesItsSelectorAndItsKey)
{
    Loaded l(kRules);
    CMap* g = l.map("G");
    Reference<IObject> b(l.map("B")->create());
    Reference<IObject> a(l.map("A")->create());
    Reference<IObject> plain(g->create());
    EXPECT_EQ(2u, selectorOf(b.get(), g));
    EXPECT_EQ(1u, selectorOf(a.get(), g));
    EXPECT_EQ(0u, selectorOf(plain.get(), g));
    string key = b->getSubtype();
    ASSERT_EQ(4u, key.length());
    // The key is the selector as four bytes, lowest first: 2 gives 02 00 00 00. It holds zero
    // bytes, so it is compared by length and memcmp; a C string comparison would stop at the
    // second byte.
    EXPECT_EQ(0, memcmp(key.c_str(), "\x02\x00\x00\x00", 4));
    EXPECT_EQ(0u, plain->getSubtype().length());
}

TEST(GenericTypes, ASubtypeShowsOnlyItsObjectsOfTheCommonList)
{
    Loaded l(kRules);
    CMap *g = l.map("G"), *b = l.map("B");
    // Only init is called, not start: the maps exist from here on, and the rows come solely from
    // the inserts below.
    for (auto& t : l.types.types)
        t->init(nullptr);
    ASSERT_TRUE(g->getObjectMap() && b->getFilteredMap());
    EXPECT_EQ(g->getObjectMap(), b->getObjectMap());
    uint32_t id = 10;
    for (uint32_t type : {1u, 2u, 3u, 2u}) {
        // One message both picks the object's type and fills its record, so the two agree by the
        // time insert puts the object in the common list. The ids run 10, 11, 12, 13 for selectors
        // 1, 2, 3, 2, which leaves 11 and 13 for B.
        Reference<IObject> o(g->getObjectMap()->createObject(withType(type), id));
        o->unpackFrom(withType(type));
        g->getObjectMap()->insert(id++, o.get());
    }
    vector<unsigned int> all, onlyB;
    g->shownMap()->listIDs(all);
    b->shownMap()->listIDs(onlyB);
    EXPECT_EQ(4u, all.size());
    ASSERT_EQ(2u, onlyB.size());
    EXPECT_EQ(11u, onlyB[0]);
    EXPECT_EQ(13u, onlyB[1]);
    for (auto& t : l.types.types)
        t->stop();
}

TEST(GenericTypes, TheAddableListOffersAChoiceOnlyWhenThereIsOne)
{
    {
        Loaded l(kRules);
        vector<IObjectFactory::Subtype> kinds;
        l.map("G")->getFactory()->listSubtypes(kinds);
        // The generic type comes first as a choice of its own, followed by its subtypes in the
        // order of the descriptor.
        ASSERT_EQ(3u, kinds.size());
        EXPECT_STREQ("G", kinds[0].name.c_str());
        EXPECT_STREQ("A", kinds[1].name.c_str());
        EXPECT_STREQ("B", kinds[2].name.c_str());
        Reference<IObject> made(l.map("G")->getFactory()->createByKey(2));
        EXPECT_EQ("B", titleOf(made.get()));
    }
    {
        // Without G and B only A is left: one choice is offered as none, yet the
        // map still takes new objects through its one addable subtype.
        std::string text(kRules);
        // The counts 11 and 12 are the lengths of the searched texts and must change along with
        // them. The second search takes in the closing brace, which the replacement puts back.
        text.replace(text.find("generic:'g'"), 11, "generic:'g', nonaddable:1");
        text.replace(text.find("typevalue:2}"), 12, "typevalue:2, nonaddable:1}");
        Loaded l(text.c_str());
        CMap* g = l.map("G");
        vector<IObjectFactory::Subtype> kinds;
        g->getFactory()->listSubtypes(kinds);
        EXPECT_TRUE(kinds.empty());
        std::vector<CMap::Addable> list;
        g->collectAddable(list);
        ASSERT_EQ(1u, list.size());
        EXPECT_EQ(l.map("A"), list[0].type);
        // The answer is about G's own flag, not its subtypes: it is false even though the list
        // above still offers A.
        EXPECT_FALSE(g->isAddable());
        EXPECT_FALSE(g->canClone());
    }
}

TEST(GenericTypes, InheritanceThatWouldLoopIsRefused)
{
    LogCapture log;
    CMap* x = cmap("X");
    // The generic name has to be registered before inherit is called, as inherit looks its parent
    // up by that name. With x known, the next line really meets a loop and not merely an unknown
    // name.
    x->generic("x", "type");
    x->inherit("x", 1);  // itself
    EXPECT_EQ(nullptr, x->parent);
    CMap* y = cmap("Y");
    y->generic("y", "type").inherit("x", 1);
    EXPECT_EQ(x, y->parent);
    // By now y has x as its parent, so this would close the ring x, y, x. A refused call must
    // leave nothing behind: parent stays null and typeValue stays 0, not 2. The log names the
    // parent that was asked for, here y.
    x->inherit("y", 2);  // a longer cycle
    EXPECT_EQ(nullptr, x->parent);
    EXPECT_EQ(0u, x->typeValue);
    EXPECT_EQ(
        "ERROR: generic type x would inherit from itself\n"
        "ERROR: generic type y would inherit from itself\n",
        log.text());
    // The child goes before the parent, because y still points to x. Deleting a type also takes
    // its name out of the registry, which the last check confirms.
    delete y;
    delete x;
    EXPECT_EQ(nullptr, findGenericType("x"));
}

TEST(GenericTypes, ChainsStopAtTheDepthLimitAndTheRegistryKeepsTheFirstName)
{
    LogCapture log;
    std::vector<CMap*> chain;
    char name[16];
    // Two more types than the limit, each inheriting from the one before. The type at index
    // kMaxGenericDepth has exactly that many ancestors and is still accepted; the next one would
    // have one more and is left without a parent.
    for (uint32_t i = 0; i < CMap::kMaxGenericDepth + 2; ++i) {
        CMap* m = cmap("level");
        snprintf(name, sizeof name, "l%u", i);
        m->generic(name, "type");
        if (i) {
            // The one buffer is rewritten for every name, so neither generic nor inherit may hold
            // on to the pointer it is given.
            snprintf(name, sizeof name, "l%u", i - 1);
            m->inherit(name, i);
        }
        chain.push_back(m);
    }
    EXPECT_EQ(chain[CMap::kMaxGenericDepth - 1], chain[CMap::kMaxGenericDepth]->parent);
    EXPECT_EQ(nullptr, chain[CMap::kMaxGenericDepth + 1]->parent);
    // The name l32 is written out, so this line has to change whenever kMaxGenericDepth does.
    EXPECT_NE(std::string::npos, log.text().find("ERROR: generic type l32 nests too deep\n"));

    CMap* second = cmap("second");
    second->generic("l0", "type");
    EXPECT_EQ(chain[0], findGenericType("l0"));
    // A second capture separates the message of the delete from those logged before. The name l0
    // still belongs to chain[0], so deleting the latecomer must report a failure and not remove
    // the first type's entry.
    LogCapture unregister;
    delete second;
    EXPECT_EQ("ERROR: could not unregister l0\n", unregister.text());
    // Deleted from the back, so that no type outlives the parent it points to.
    while (!chain.empty()) {
        delete chain.back();
        chain.pop_back();
    }
}

TEST(MapTable, ThePaneShowsTheMapWithItsColumnsAndTheSkinsPermissions)
{
    Loaded l(kRules);
    CMap *g = l.map("G"), *b = l.map("B");
    // Skin entries live for the run, as a loaded skin's do.
    static Skin* skin = new Skin();
    skin->commandsEntry()->child(string("remove"))->hidden = true;
    // Only B is given the skin. G, with none, must leave the pane's permissions alone (no editable
    // call), while B passes them on once, with set allowed and remove not.
    for (auto& t : l.types.types)
        t->init(t.get() == b ? skin : nullptr);
    RecordingPane gPane, bPane;
    {
        LogCapture log;
        g->addToTablePane(&gPane);
        EXPECT_EQ("", log.text());
    }
    EXPECT_EQ(g->getObjectMap(), gPane.map.get());
    EXPECT_TRUE(gPane.hierarchy);  // a generic type shows a tree
    EXPECT_EQ(0, gPane.editableCalls);
    ASSERT_TRUE(gPane.column("name"));
    {
        LogCapture log;
        b->addToTablePane(&bPane);
        EXPECT_EQ("allow=10\n", log.text());
    }
    // The filtered view is cast to the base class that the pane is compared by, so that both sides
    // are pointers to the same part of the object.
    EXPECT_EQ(static_cast<IGenericMap*>(b->getFilteredMap()), bPane.map.get());
    EXPECT_EQ(1, bPane.editableCalls);
    EXPECT_TRUE(bPane.setAllowed);
    EXPECT_FALSE(bPane.removeAllowed);
    EXPECT_TRUE(g->isTable());
    // No table windows in the host build: the map opens none.
    LogCapture log;
    EXPECT_EQ(nullptr, g->makeWindow(false));
    for (auto& t : l.types.types)
        t->stop();
}

TEST(MapTable, CellsAndFiltersReadTheRouterObjectsOwnRecord)
{
    Loaded l(R"([{type:'map', title:'Hosts', path:[12,1], c:[
        {type:'enable', name:'enabled'},
        {type:'string', name:'host', id:'s1', width:80},
        {type:'number', name:'mtu', id:'u2', width:40, postfix:' B', inlinepostfix:1},
        {type:'number', name:'flagged', id:'u4', width:40, opt:1, on:'odd'},
        {type:'cond', name:'odd', hide:1, c:[{on:'host'}]},
        {type:'secret', name:'key', id:'s3', width:40}]}])");
    CMap* hosts = l.map("Hosts");
    RecordingPane pane;
    hosts->addColumns(nullptr, &pane);
    Reference<IObject> a(hosts->create()), b(hosts->create());
    nv::message m;
    m.setString(nv::keyOf(1, TAG_STRING), string("alpha"));
    m.setU32(nv::keyOf(2, TAG_U32), 1500);
    m.setString(nv::keyOf(3, TAG_STRING), string("k"));
    a->unpackFrom(m);
    nv::message n;
    n.setString(nv::keyOf(1, TAG_STRING), string("beta"));
    n.setU32(nv::keyOf(2, TAG_U32), 9000);
    n.setBool(nv::keyOf(STD_DISABLED, TAG_BOOL), true);  // disabled
    b->unpackFrom(n);
    // The table hands columns the row object's IBase part, which is not where a
    // descriptor object's record starts.
    IBase *rowA = a.get(), *rowB = b.get();
    // Guards the premise of the test: if both addresses were equal, a column that took the row
    // pointer for the record would pass unnoticed.
    ASSERT_NE(static_cast<void*>(rowA), a->record());
    ASSERT_TRUE(pane.column("host") && pane.column("mtu") && pane.column("key"));
    EXPECT_STREQ("alpha", pane.column("host")->renderer->getText(rowA).c_str());
    EXPECT_STREQ("beta", pane.column("host")->renderer->getText(rowB).c_str());
    EXPECT_STREQ("1500 B", pane.column("mtu")->renderer->getText(rowA).c_str());
    // The unit is already in the cell text, "1500 B", so the column's own postfix has to stay
    // empty or the unit would be given twice.
    EXPECT_EQ("", pane.column("mtu")->postfix);
    EXPECT_TRUE(pane.column("mtu")->renderer->less(rowA, rowB));
    EXPECT_FALSE(pane.column("mtu")->renderer->less(rowB, rowA));
    EXPECT_TRUE(pane.column("key")->renderer->isSecret());
    // A sort asks each pair once for its order: every column, the gated and optional
    // ones included, answers as its less does both ways round. The third row has no
    // host, so the condition hides its flagged cell.
    Reference<IObject> c(hosts->create());
    nv::message o;
    o.setU32(nv::keyOf(4, TAG_U32), 3);
    c->unpackFrom(o);
    // A second message with only key 4 sets flagged to 7 and leaves the other fields as they were:
    // the bound column below still reads "alpha" from this row.
    a->unpackFrom([] {
        nv::message f;
        f.setU32(nv::keyOf(4, TAG_U32), 7);
        return f;
    }());
    for (const auto& column : pane.columns)
        for (IBase* x : {rowA, rowB, static_cast<IBase*>(c.get())})
            for (IBase* y : {rowA, rowB, static_cast<IBase*>(c.get())}) {
                ITableColumn* r = column.renderer.get();
                // The expected order is derived from less alone: -1 when x comes first, 1 when y
                // does, 0 when neither. For mtu, rows a and b give -1, b and a give 1, and a row
                // against itself gives 0.
                EXPECT_EQ(r->less(x, y) ? -1 : r->less(y, x) ? 1 : 0, r->order(x, y)) << column.name;
            }
    // The member-bound columns of the table find the record the same way.
    Reference<ITableColumn> bound(
        textColumn(hosts->slot("host")->getMbr(), textConvertor(0, 100, false), true));
    EXPECT_STREQ("alpha", bound->getText(rowA).c_str());
    EXPECT_TRUE(bound->less(rowA, rowB));
    ASSERT_EQ(1u, pane.filters.size());
    EXPECT_EQ("Enabled", pane.filters[0].name);
    IFilter* f = dynamic_cast<IFilter*>(pane.filters[0].filter.get());
    ASSERT_TRUE(f);
    Reference<IFilterCondition> yes(f->makeCondition(FILTER_IS, string("yes")));
    ASSERT_TRUE(yes);
    // The condition takes an untyped pointer, so nothing adjusts it on the way. It must be given
    // the IBase part, as the table does, and find the record from there.
    EXPECT_TRUE(yes->matches(static_cast<const void*>(rowA)));
    EXPECT_FALSE(yes->matches(static_cast<const void*>(rowB)));
}

}  // namespace

namespace {

// Status flags are told apart by identity: the test's maker hands out tokens and
// remembers their names; the engine never looks inside a flag.
char flagTokens[16];
// Entry i is the name of the flag whose address is that of flagTokens[i]; tokenFlag fills both in
// step.
std::string flagNames[16];
uint32_t flagsMade = 0;

// The result is only an address in disguise. It may be compared and turned back into an index, but
// never dereferenced, as no IFlag lives there.
IFlag* tokenFlag(char, const string& name)
{
    flagNames[flagsMade] = std::string(name.c_str(), name.length());
    return reinterpret_cast<IFlag*>(&flagTokens[flagsMade++]);
}

std::string namesOf(const vector<IFlag*>& flags)
{
    std::string out;
    for (IFlag* f : flags) {
        // The distance from the start of the token array is the index of the name. A pointer from
        // elsewhere falls outside 0 to 15 and is shown as "?".
        ptrdiff_t i = reinterpret_cast<char*>(f) - flagTokens;
        out += (out.empty() ? "" : " ") + (i >= 0 && i < 16 ? flagNames[i] : std::string("?"));
    }
    return out;
}

// Sets all four states, the false ones too. Note that the invalid state travels under
// STD_INACTIVE.
nv::message states(bool disabled, bool invalid, bool dynamic, bool preset)
{
    nv::message m;
    m.setBool(nv::keyOf(STD_DISABLED, TAG_BOOL), disabled);
    m.setBool(nv::keyOf(STD_INACTIVE, TAG_BOOL), invalid);
    m.setBool(nv::keyOf(STD_DYNAMIC, TAG_BOOL), dynamic);
    m.setBool(nv::keyOf(STD_PRESET, TAG_BOOL), preset);
    return m;
}

TEST(StatusFlags, EachStateShowsItsFlagAndColourByTheKindsRules)
{
    // Set before the types are loaded, so that the flags they ask for are tokens from the start.
    setStatusFlagMaker(tokenFlag);
    Loaded l(R"([
      {type:'map', title:'Plain', path:[1], c:[{type:'enable'}, {type:'invalid'}, {type:'preset'}]},
      {type:'map', title:'Dyn', path:[2], c:[{type:'dynamic'}, {type:'enable'}, {type:'invalid'}]}])");
    const uint32_t window = 0x00111111u, grey = 0x00808080u, red = 0x000000FFu, blue = 0x00C04040u;
    // The rows fix the order of precedence for colours: disabled wins over invalid and preset
    // (grey), and an object with no special state keeps the colour passed in. In the flags text, a
    // trailing or doubled space comes from a flag with an empty name between or after the others.
    const struct {
        const char* type;
        bool disabled, invalid, dynamic, preset;
        const char* flags;
        uint32_t colour;
    } cases[] = {
        {"Plain", true, true, false, true, "disabled default", grey},
        {"Plain", false, true, false, false, "enabled invalid", red},
        {"Plain", false, false, false, true, "enabled  default", blue},
        {"Plain", false, false, false, false, "enabled ", window},
        {"Dyn", false, true, true, false, "dynamic invalid", red},
        {"Dyn", false, false, false, false, "enabled ", window},
    };
    for (const auto& c : cases) {
        CMap* type = l.map(c.type);
        Reference<IObject> o(type->create());
        o->unpackFrom(states(c.disabled, c.invalid, c.dynamic, c.preset));
        vector<IFlag*> flags;
        // The result is 3 in every case, even where fewer flags are listed, as in "disabled
        // default". Use the size of the vector, not this number, to walk the flags.
        EXPECT_EQ(3u, type->objectFlags(flags, o->record())) << c.flags;
        EXPECT_EQ(c.flags, namesOf(flags));
        EXPECT_EQ(c.colour, type->objectColor(o->record(), window)) << c.flags;
    }
    // The maker is global. Left in place, it would hand tokens to later tests that expect real
    // flags.
    setStatusFlagMaker(nullptr);
}

TEST(SlotReader, CompoundSlotsNestedDeeperThanADocumentAreRefused)
{
    // Far deeper than any parsed document can be: an enm whose other-value slot is
    // an enm, and so on.
    DeepChain chain(100000, "enm", "c", "number");
    LogCapture log;
    // The refusal happens deep inside the chain: the outermost slot is still returned, and the
    // message is logged once, not again at each level on the way out.
    Reference<Slot> s(readSlot(chain.top, nullptr));
    EXPECT_TRUE(s);
    EXPECT_EQ("slot nested too deeply\n", log.text());
}

}  // namespace

#include "vuz/table/table_model.h"

namespace {

TEST(MapTable, ATableOverASubtypesViewFollowsTheCommonList)
{
    Loaded l(kRules);
    CMap *g = l.map("G"), *b = l.map("B");
    for (auto& t : l.types.types)
        t->init(nullptr);
    TableModel model(false);
    // The model is given B's view, not the common list, and is attached while both are empty. Each
    // row it counts later has therefore arrived through a change.
    model.setSource(b->shownMap());
    model.attach();
    // As the router's notifications arrive.
    uint32_t id = 10;
    for (uint32_t type : {1u, 2u, 3u, 2u}) {
        nv::message element = withType(type);
        // The change carries its own object id, which applyChange needs to find or make the row.
        // Ids 10 to 13 are handed out in turn, and those of selector 2 are 11 and 13.
        element.setU32(nv::keyOf(STD_ID, TAG_U32), id++);
        bool applied = false;
        g->getObjectMap()->applyChange(element, false, &applied);
        EXPECT_TRUE(applied);
    }
    EXPECT_EQ(2u, model.rowCount());
    // One of B's changes kind: it leaves B's table.
    nv::message moved = withType(1);
    // Id 13 came in with selector 2 and now carries 1, so the view must drop it although the
    // object stays in the common list. Only 11 is left in B's table.
    moved.setU32(nv::keyOf(STD_ID, TAG_U32), 13);
    bool applied = false;
    g->getObjectMap()->applyChange(moved, false, &applied);
    EXPECT_EQ(1u, model.rowCount());
    // The model lets go of the view before the types that own the maps are stopped.
    model.detach();
    for (auto& t : l.types.types)
        t->stop();
}

}  // namespace
