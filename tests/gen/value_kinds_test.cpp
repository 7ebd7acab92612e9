// The value kinds of strings, numbers, addresses and times from descriptor fixtures:
// for each, the text its convertor reads and shows, the view a form gets (the host
// build's stand-in views describe themselves), whether it makes a column, and the
// message its binding packs. Then the faults built soundly: divisors of 0 read as 1,
// passwords never shown in the clear, the picture text of the QR view.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "api/container/object_map.h"
#include "api/message/ids.h"
#include "api/message/message.h"
#include "gen/skin.h"
#include "gen/slots/lookup_convertor.h"
#include "gen/slots/number_kinds.h"
#include "gen/slots/slot.h"
#include "gen/slots/string_kinds.h"
#include "gen/type/cmap.h"
#include "gen/type/ctype.h"
#include "gen/type/descriptor_object.h"
#include "gen/type/generic_packer.h"
#include "tests/convertor/test_host.h"
#include "tests/gdi/log_capture.h"
#include "tests/gen/recorded_form.h"
#include "tests/gen/type_loader.h"
#include "vuz/convertor/convertor.h"
#include "vuz/convertor/filter.h"
#include "vuz/convertor/host.h"
#include "vuz/table/table_column.h"
#include "vuz/view/recorded/recorded_view.h"
#include "vuz/view/view.h"
#include "vuz/view/view_factories.h"

namespace {

// One type of one slot named "v" from the fixture's descriptor object.
struct OneSlot {
    LoadedTypes types;
    CType* type = nullptr;
    Slot* slot = nullptr;
    DescriptorObject* object = nullptr;

    explicit OneSlot(const std::string& descriptor)
    {
        std::string text = "[{title:'T', path:[7], c:[" + descriptor + "]}]";
        loadTypes(types, text.data(), text.size());
        type = types.types.empty() ? nullptr : types.types[0].get();
        for (uint32_t i = 0; type && i < type->slots.size(); ++i)
            if (type->slots[i] && type->slots[i]->name && !strcmp(type->slots[i]->name, "v"))
                slot = type->slots[i];
        if (type) {
            object = type->createObject();
            object->retain();
        }
    }
    ~OneSlot()
    {
        if (object)
            object->release();
    }
    void* value() { return slot->valueIn(object); }
    std::string shown()
    {
        IConvertor* c = slot->convertor();
        return c ? std::string(c->format(value()).c_str()) : std::string("<none>");
    }
    std::string view(bool readOnly)
    {
        Reference<IView> v(slot->createView(nullptr, object, readOnly));
        return std::string(describeView(v.get()).c_str());
    }
};

// "u1=5|s2=some text|r3=010203": the fields a packed message must hold, by type letter
// and hexadecimal number. "-u4" says the field must be absent.
std::string checkPacked(const nv::message& m, const char* expected)
{
    std::string problems;
    const char* p = expected;
    while (p && *p) {
        while (*p == '|')
            ++p;
        if (!*p)
            break;
        bool absent = *p == '-';
        if (absent)
            ++p;
        char letter = *p++;
        char* end = nullptr;
        uint32_t id = (uint32_t)strtoul(p, &end, 16);
        p = end;
        std::string want;
        if (*p == '=') {
            ++p;
            while (*p && *p != '|')
                want += *p++;
        }
        std::string got;
        bool present = false;
        if (letter == 'u') {
            uint32_t key = nv::keyOf(id, TAG_U32);
            present = m.hasU32(key);
            got = std::to_string(m.getU32(key, 0));
        } else if (letter == 's') {
            uint32_t key = nv::keyOf(id, TAG_STRING);
            present = m.hasItem(key);
            got = m.getString(key, string()).c_str();
        } else if (letter == 'r') {
            uint32_t key = nv::keyOf(id, TAG_RAW);
            present = m.hasItem(key);
            nv::bytes b = m.getRaw(key, nv::bytes());
            char hex[3];
            for (uint32_t i = 0; i < b.size(); ++i) {
                snprintf(hex, sizeof hex, "%02x", b[i]);
                got += hex;
            }
        } else if (letter == 'q') {
            uint32_t key = nv::keyOf(id, TAG_U64);
            present = m.hasItem(key);
            got = std::to_string((unsigned long long)m.getU64(key, 0));
        } else if (letter == 'U') {
            uint32_t key = nv::keyOf(id, TAG_U32_ARRAY);
            present = m.hasArray(key);
            vector<unsigned int> a = m.getU32Array(key);
            for (uint32_t i = 0; i < a.size(); ++i)
                got += (i ? "," : "") + std::to_string(a[i]);
        }
        if (absent && present)
            problems += std::string(" ") + letter + " field present;";
        if (!absent && !present)
            problems += std::string(" ") + letter + " field missing;";
        if (!absent && present && got != want)
            problems += std::string(" ") + letter + " field is " + got + " not " + want + ";";
    }
    return problems;
}

// The same form read into a message the router could send.
nv::message buildMessage(const char* fields)
{
    nv::message m;
    for (const char* p = fields; p && *p;) {
        while (*p == '|')
            ++p;
        if (!*p)
            break;
        char letter = *p++;
        char* end = nullptr;
        uint32_t id = (uint32_t)strtoul(p, &end, 16);
        p = end;
        std::string v;
        if (*p == '=')
            for (++p; *p && *p != '|';)
                v += *p++;
        if (letter == 'u')
            m.setU32(nv::keyOf(id, TAG_U32), (uint32_t)strtoul(v.c_str(), nullptr, 10));
        else if (letter == 's')
            m.setString(nv::keyOf(id, TAG_STRING), string(v.c_str()));
        else if (letter == 'q')
            m.setU64(nv::keyOf(id, TAG_U64), strtoull(v.c_str(), nullptr, 10));
        else if (letter == 'S') {
            vector<string> list;
            size_t from = 0;
            while (from <= v.size()) {
                size_t comma = v.find(',', from);
                if (comma == std::string::npos)
                    comma = v.size();
                list.push_back(string(v.substr(from, comma - from).c_str()));
                from = comma + 1;
            }
            m.setStringArray(nv::keyOf(id, TAG_STRING_ARRAY), list);
        }
    }
    return m;
}

struct KindCase {
    const char* descriptor;
    const char* in;      // a message unpacked into the new object first, or null
    const char* typed;   // text parsed into the value, or null to keep the new value
    const char* shown;   // the convertor's text of the value
    const char* view;    // the editable view
    bool column;         // the slot makes a table column
    const char* packed;  // what the binding packs
};

const KindCase kCases[] = {
    // strings
    {"{type:'string', name:'v', id:'s1', def:'abc'}", nullptr, nullptr, "abc", "textView(v) width=0 lines=1",
     true, "s1=abc"},
    {"{type:'string', name:'v', id:'s1', cols:5, big:1}", nullptr, "x y", "x y",
     "textView(v) width=10 lines=1", true, "s1=x y"},
    {"{type:'string', name:'v', id:'s1', opt:1}", nullptr, "z", "z",
     "defaultValueView(v) [textView(v) width=0 lines=1]", true, "s1=z"},
    {"{type:'string', name:'v', id:'s1', values:{type:'static', map:['a','b']}}", nullptr, "b", "b",
     "textComboView(v) sortByName=0 width=0 follow=0", true, "s1=b"},
    {"{type:'string', name:'v', def:'kept'}", nullptr, nullptr, "kept", "textView(v) width=0 lines=1", true,
     "-s1"},
    {"{type:'version', name:'v', id:'s1'}", nullptr, "6.40.1", "6.40.1", "textView(v) width=10 lines=1", true,
     "s1=6.40.1"},
    {"{type:'script', name:'v', id:'s1'}", nullptr, ":put 1", ":put 1", "framedTextView(v) editable=1", true,
     "s1=:put 1"},
    {"{type:'multilinestring', name:'v', id:'s1', lines:3}", nullptr, "a", "a", "textView(v) width=0 lines=3",
     true, "s1=a"},
    {"{type:'multilinestring', name:'v', id:'s1', qr:1, lines:4}", "s1=# #", nullptr, "# #",
     "qrView(v) lines=4", true, "s1=# #"},
    {"{type:'password', name:'v', id:'s1'}", nullptr, "pw", "pw", "maskedTextView(v)", false, "s1=pw"},
    {"{type:'secret', name:'v', id:'s1'}", nullptr, "k", "k", "secretTextView(v) ro=0 hideSource=1", true,
     "s1=k"},
    {"{type:'secret', name:'v', id:'s1', private:0}", nullptr, "k", "k", "hideSecretView(v)", true, "s1=k"},
    {"{type:'stringarray', name:'v', id:'S1'}", "S1=a,b", nullptr, "a, b", "textView(v) width=0 lines=1",
     true, ""},
    {"{type:'raw', name:'v', id:'r1'}", nullptr, nullptr, "", "textView(v) width=5 lines=1", true, "r1="},
    // numbers
    {"{type:'number', name:'v', id:'u1', min:5}", nullptr, nullptr, "5", "textView(v) width=5 lines=1", true,
     "u1=5"},
    {"{type:'number', name:'v', id:'u1', optval:0, def:3}", nullptr, nullptr, "3",
     "textView(v) width=5 lines=1", true, "u1=3"},
    {"{type:'number', name:'v', id:'u1', def:3, optval:0}", nullptr, nullptr, "3",
     "textView(v) width=5 lines=1", true, "u1=3"},
    {"{type:'number', name:'v', id:'u1', radix:16}", nullptr, "ff", "ff", "textView(v) width=5 lines=1", true,
     "u1=255"},
    {"{type:'number', name:'v', id:'u1', values:{type:'static', map:['zero','one']}}", nullptr, "one",
     "1 (one)", "numberComboView(v) sortByName=0 width=5 follow=0", true, "u1=1"},
    {"{type:'number', name:'v', id:'u1', scale:10}", "u1=4", nullptr, "40", "textView(v) width=5 lines=1",
     true, "u1=4"},
    {"{type:'integer', name:'v', id:'u1'}", nullptr, "-7", "-7", "textView(v) width=5 lines=1", true,
     "u1=4294967289"},
    {"{type:'numbar', name:'v', id:'x1', scale:10}", "u1=15", nullptr, "1.5",
     "historyDisplayView(v) unset=0 width=5 bias=0 max=100 levels=0", true, "-u1"},
    {"{type:'numbar', name:'v', id:'x1', colors:[{level:50, label:'half', color:'#00ff00'}, {level:80}]}",
     "u1=15", nullptr, "15", "historyDisplayView(v) unset=0 width=5 bias=0 max=100 levels=2", true, "-u1"},
    {"{type:'numbar', name:'v', id:'x1', offset:20, max:60}", "u1=15", nullptr, "15",
     "historyDisplayView(v) unset=0 width=5 bias=20 max=60 levels=0", true, "-u1"},
    {"{type:'bytes', name:'v', id:'u1'}", "u1=2048", nullptr, "2048 B", "textView(v) width=5 lines=1", true,
     "u1=2048"},
    {"{type:'bitrate', name:'v', id:'u1'}", "u1=10000000", nullptr, "10.0 Mbps",
     "textView(v) width=5 lines=1", true, "u1=10000000"},
    {"{type:'fixedpoint', name:'v', id:'u1', scale:100}", nullptr, "1.5", "1.50",
     "textView(v) width=5 lines=1", true, "u1=150"},
    {"{type:'fixedpoint', name:'v', id:'u1', low:10}", nullptr, nullptr, "10", "textView(v) width=5 lines=1",
     true, "u1=10"},
    {"{type:'bignumber', name:'v', id:'q1'}", nullptr, "5000000000", "5000000000",
     "textView(v) width=5 lines=1", true, "q1=5000000000"},
    {"{type:'numberrange', name:'v', id:'u1', highid:'u2', deflow:2, defhigh:5}", nullptr, nullptr, "2-5",
     "textView(v) width=5 lines=1", true, "u1=2|u2=5"},
    {"{type:'numberlist', name:'v', id:'U1', def:[1,2,3]}", nullptr, nullptr, "1,2,3",
     "textView(v) width=22 lines=1", true, "U1=1,2,3"},
    {"{type:'numberrangelist', name:'v', id:'U1'}", nullptr, "1-3", "1-3", "textView(v) width=5 lines=1",
     true, "U1=1,3"},
    // addresses
    {"{type:'ipaddr', name:'v', id:'u1'}", nullptr, "10.0.0.1", "10.0.0.1", "ipAddressView(v)", true,
     "u1=16777226"},
    {"{type:'netmask', name:'v', id:'u1'}", nullptr, "255.255.255.0", "24", "textView(v) width=5 lines=1",
     true, "u1=16777215"},
    {"{type:'network', name:'v', id:'u1', maskid:'u2'}", nullptr, "10.0.0.0/8", "10.0.0.0/8",
     "textView(v) width=5 lines=1", true, "u1=10|u2=255"},
    {"{type:'network', name:'v', id:'u1'}", nullptr, "10.0.0.0/8", "10.0.0.0/8",
     "textView(v) width=5 lines=1", true, "-u1"},
    {"{type:'ipaddrandport', name:'v', id:'u1', portid:'u2'}", "u1=16777226|u2=80", nullptr, "10.0.0.1:80",
     "textView(v) width=11 lines=1", true, "u1=16777226|u2=80"},
    {"{type:'macaddr', name:'v', id:'r1', def:255}", nullptr, nullptr, "FF:FF:FF:FF:FF:FF",
     "textView(v) width=9 lines=1", true, "r1=ffffffffffff"},
    {"{type:'macnetwork', name:'v', id:'r1', maskid:'r2'}", nullptr, "02:00:00:00:00:00/FF:FF:00:00:00:00",
     "02:00:00:00:00:00/FF:FF:00:00:00:00", "textView(v) width=15 lines=1", true,
     "r1=020000000000|r2=ffff00000000"},
    {"{type:'as', name:'v', id:'u1'}", nullptr, "1.10", "65546", "textView(v) width=5 lines=1", true,
     "u1=65546"},
    {"{type:'community', name:'v', id:'u1', highid:'u2'}", "u1=4294967041|u2=0", nullptr, "no export",
     "textView(v) width=5 lines=1", true, "u1=4294967041|u2=0"},
    // times
    {"{type:'interval', name:'v', id:'u1'}", nullptr, "90", "00:01:30", "textView(v) width=11 lines=1", true,
     "u1=90"},
    {"{type:'date', name:'v', id:'u1'}", nullptr, nullptr, "Jan/01/1970", "textView(v) width=12 lines=1",
     true, "u1=0"},
    {"{type:'dateandtime', name:'v', id:'u1', timeid:'u2'}", "u1=86400|u2=3661", nullptr,
     "Jan/02/1970 01:01:01", "textView(v) width=12 lines=1", true, "u1=86400|u2=3661"},
    {"{type:'dateandtime', name:'v', timeid:'u2', id:'u1'}", nullptr, "Jan/02/1970 01:01:01",
     "Jan/02/1970 01:01:01", "textView(v) width=12 lines=1", true, "u1=86400|u2=3661"},
    {"{type:'clocktime', name:'v', id:'u1'}", nullptr, "01:02:03", "01:02:03", "textView(v) width=5 lines=1",
     true, "u1=3723"},
    {"{type:'timezone', name:'v', id:'u1'}", nullptr, nullptr, "+00:00", "textView(v) width=5 lines=1", true,
     "u1=0"},
};

TEST(ValueKinds, EachKindsConvertorViewColumnAndBinding)
{
    for (const KindCase& k : kCases) {
        SCOPED_TRACE(k.descriptor);
        OneSlot s(k.descriptor);
        ASSERT_TRUE(s.slot) << "no slot";
        IConvertor* c = s.slot->convertor();
        ASSERT_TRUE(c);
        if (k.in)
            s.type->packer->unpack(buildMessage(k.in), s.object);
        if (k.typed) {
            EXPECT_TRUE(c->check(string(k.typed))) << k.typed;
            c->parse(s.value(), string(k.typed));
        }
        EXPECT_EQ(std::string(k.shown), s.shown());
#ifndef _WIN32
        EXPECT_EQ(std::string(k.view), s.view(false));
#endif
        Reference<ITableColumn> column(s.slot->createTableColumn());
        EXPECT_EQ(k.column, column.get() != nullptr);
        nv::message m;
        s.type->packer->pack(m, s.object);
        EXPECT_EQ(std::string(), checkPacked(m, k.packed));
    }
}

// A divisor of 0 from a descriptor would divide by zero in every text and packer the
// value passes through: it reads as 1, and the log says so.
TEST(ValueKinds, ZeroDivisorsReadAsOneWithAWarning)
{
    const char* const descriptors[] = {
        "{type:'number', name:'v', id:'u1', scale:0}",       "{type:'numbar', name:'v', id:'u1', scale:0}",
        "{type:'fixedpoint', name:'v', id:'u1', scale:0}",   "{type:'interval', name:'v', id:'u1', scale:0}",
        "{type:'age', name:'v', id:'u1', scale:0}",          "{type:'dateandtime', name:'v', id:'u1', scale:0}",
    };
    for (const char* d : descriptors) {
        SCOPED_TRACE(d);
        LogCapture log;
        OneSlot s(d);
        ASSERT_TRUE(s.slot);
        EXPECT_NE(std::string::npos, log.text().find("WARNING: scale")) << log.text();
        EXPECT_NE(std::string::npos, log.text().find("of slot v read as 1")) << log.text();
        // The value goes through its convertor and binding unscaled.
        uint32_t seven = 7;
        s.slot->getPacker()->setValue(s.object->record(), &seven);
        nv::message m;
        s.type->packer->pack(m, s.object);
        if (!s.slot->isReadOnly()) {  // a bar is the router's to set
            EXPECT_EQ(7u, m.getU32(nv::keyOf(1, TAG_U32), 0));
        }
        EXPECT_FALSE(s.shown().empty());
        Reference<IFilter> f(s.slot->createFilter(nullptr));
    }
    // A radix the number texts cannot be written in reads as 10.
    LogCapture log;
    OneSlot r("{type:'number', name:'v', id:'u1', radix:0}");
    EXPECT_NE(std::string::npos, log.text().find("WARNING: radix 0 of slot v read as 10")) << log.text();
    uint32_t v = 42;
    memcpy(r.value(), &v, 4);
    EXPECT_EQ("42", r.shown());
}

// A password is never shown read-only: a read-only form or skin entry has no row for it,
// and the only view it gets is the masked edit, even when the slot itself is read-only.
// Secrets follow "Hide Passwords" in their column (cell, tooltip, order) and filter.
TEST(ValueKinds, PasswordsAndSecretsAreNeverShownInTheClear)
{
#ifdef _WIN32
    GTEST_SKIP() << "the stand-in views are the host build's";
#endif
    TestConvertorHost host;
    OneSlot p("{type:'password', name:'v', id:'s1'}");
    EXPECT_EQ("none", p.view(true));
    EXPECT_EQ("maskedTextView(v)", p.view(false));
    Skin skin;
    skin.child(string("v"))->ro = true;
    {
        Reference<IView> v(p.slot->createView(&skin, p.object, false));
        EXPECT_EQ(nullptr, v.get());
    }
    OneSlot pro("{type:'password', name:'v', id:'s1', ro:1}");
    EXPECT_EQ("maskedTextView(v)", pro.view(false));
    OneSlot hiddenByDefault("{type:'password', name:'v', id:'s1', nonpublic:1}");
    EXPECT_EQ("maskedTextView(v)", hiddenByDefault.view(false));
    EXPECT_EQ(nullptr, p.slot->createTableColumn());

    OneSlot s("{type:'secret', name:'v', id:'s1'}");
    *static_cast<string*>(s.value()) = string("hunter2");
    // Read-only, a secret is the secret view in its read-only mode, following the switch.
    EXPECT_EQ("secretTextView(v) ro=1 hideSource=1", s.view(true));
    Reference<ITableColumn> column(s.slot->createTableColumn());
    ASSERT_TRUE(column);
    EXPECT_TRUE(column->isSecret());
    host.hiding = true;
    EXPECT_EQ("*****", std::string(column->getText(s.object).c_str()));
    EXPECT_EQ(std::string::npos, std::string(column->tooltipText(s.object, false).c_str()).find("hunter2"));
    EXPECT_EQ(nullptr, s.slot->filter()) << "a filter would find the secret a letter at a time";
    host.hiding = false;
    EXPECT_EQ("hunter2", std::string(column->getText(s.object).c_str()));
    EXPECT_NE(nullptr, s.slot->filter());
    // A private secret has its own "Hide" box; a read-only skin entry leaves it out.
    OneSlot priv("{type:'secret', name:'v', id:'s1', private:1}");
    Reference<IView> shown(priv.slot->createView(&skin, priv.object, false));
    EXPECT_EQ(nullptr, shown.get());
    for (auto& c : skin.children)
        delete c.second;
}

TEST(ValueKinds, QrPictureTextAndView)
{
    EXPECT_EQ(std::string("  \xE2\x96\x88\xE2\x96\x88  "), std::string(qrPictureText(string("# #")).c_str()));
    EXPECT_EQ(std::string(""), std::string(qrPictureText(string()).c_str()));
    EXPECT_EQ(std::string("  \n\xE2\x96\x88\xE2\x96\x88"), std::string(qrPictureText(string("#\n ")).c_str()));
}

// "def" sets the unset value too unless an "optval" came first; without "def" both are
// the minimum, a lone "optval" included.
TEST(ValueKinds, NumberDefaultAndUnsetValueFollowKeyOrder)
{
    struct {
        const char* descriptor;
        uint32_t def, unset;
    } cases[] = {
        {"{type:'number', name:'v', id:'u1', optval:0, def:3}", 3, 0},
        {"{type:'number', name:'v', id:'u1', def:3, optval:0}", 3, 0},
        {"{type:'number', name:'v', id:'u1', def:3}", 3, 3},
        {"{type:'number', name:'v', id:'u1', optval:7}", 0, 0},
        {"{type:'number', name:'v', id:'u1', min:5, optval:7}", 5, 5},
        {"{type:'integer', name:'v', id:'u1'}", 0, 0},
    };
    for (auto& k : cases) {
        OneSlot s(k.descriptor);
        SNumber* n = dynamic_cast<SNumber*>(s.slot);
        ASSERT_TRUE(n) << k.descriptor;
        EXPECT_EQ(k.def, n->defaultValue) << k.descriptor;
        EXPECT_EQ(k.unset, n->optValue) << k.descriptor;
    }
    OneSlot i("{type:'integer', name:'v', id:'u1'}");
    SNumber* n = dynamic_cast<SNumber*>(i.slot);
    EXPECT_EQ(0x80000000u, n->minimum);
    EXPECT_EQ(0x7FFFFFFFu, n->maximum);
}

// A lookup needs its path and its three names; without them the type drops it with
// the assertion line. A complete one only formats, and shows nothing before its map
// has answered.
TEST(ValueKinds, LookupNeedsItsPathAndNames)
{
    struct {
        const char* descriptor;
        const char* log;
    } refused[] = {
        {"{type:'lookup', name:'v', src:'a', dst:'b', val:'c'}", "ASSERT in gen/slots:1508"},
        {"{type:'lookup', name:'v', path:[20,0], src:'a', dst:'b'}", "ASSERT in gen/slots:1509"},
        {"{type:'lookup', name:'v', path:[20,0], src:'a', dst:7, val:'c'}", "ASSERT in gen/slots:1509"},
    };
    for (auto& r : refused) {
        LogCapture log;
        OneSlot s(r.descriptor);
        EXPECT_EQ(nullptr, s.slot) << r.descriptor;
        EXPECT_NE(std::string::npos, log.text().find(r.log)) << log.text();
    }
    OneSlot ok("{type:'string', name:'a', id:'s1'},{type:'lookup', name:'v', path:[20,0], src:'a', dst:'b', "
               "val:'c'}");
    ASSERT_TRUE(ok.slot);
    EXPECT_TRUE(ok.slot->isReadOnly());
    IConvertor* c = ok.slot->convertor();
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->isSet(ok.object->record()));
    EXPECT_EQ(string(), c->format(ok.object->record()));
    Reference<ITableColumn> column(ok.slot->createTableColumn());
    EXPECT_TRUE(column);

    // A table's model holds the change sources it listens to: the lookup's source is
    // counted on its own and outlives the convertor that made it.
    struct Quiet : EventListener {
        void onEvent(IEvent*) override {}
    };
    const uint32_t nowhere[] = {20, 0, 0xFFFFFFFFu};
    Reference<IConvertor> own(lookupConvertor(ok.object->getCType(), nowhere, "a", "b", "c"));
    Reference<IEventSource> held(own->changeSource());
    Reference<EventListener> listener(new Quiet);
    held->addListener(listener);
    own = nullptr;
    held->removeListener(listener);
    held = nullptr;
}

// Listeners of the lookup's texts come and go (a table's model detaches and attaches, a
// stray removal finds nothing): the lookup joins its map with the first and leaves it
// once with the last, never twice.
TEST(ValueKinds, LookupLeavesItsMapOnceWithItsLastListener)
{
    const char doc[] = "[{type:'map', title:'Ports', path:[20,3], c:[{type:'string', name:'name', id:'sfe0010'},"
                       " {type:'string', name:'label', id:'s10002'}]},"
                       " {title:'Links', path:[20,9], c:[{type:'string', name:'portname', id:'s1'},"
                       " {type:'lookup', name:'v', path:[20,3], src:'portname', dst:'name', val:'label'}]}]";
    LoadedTypes types;
    loadTypes(types, doc, sizeof doc - 1);
    CMap* ports = static_cast<CMap*>(types.byTitle("Ports"));
    CType* links = types.byTitle("Links");
    ASSERT_TRUE(ports && links);
    ports->init(nullptr);
    ObjectMap* map = ports->getObjectMap();
    ASSERT_TRUE(map);
    const uint32_t path[] = {20, 3, 0xFFFFFFFFu};
    ASSERT_EQ(map, getObjectMap(path));
    struct Quiet : EventListener {
        void onEvent(IEvent*) override {}
    };
    Reference<EventListener> first(new Quiet), second(new Quiet), stray(new Quiet);
    {
        Reference<IConvertor> c(lookupConvertor(links, path, "portname", "name", "label"));
        IEventSource* texts = c->changeSource();
        for (int round = 0; round < 2; ++round) {
            texts->addListener(first);
            texts->addListener(second);
            texts->removeListener(first);
            texts->removeListener(second);
            texts->removeListener(stray);
        }
        texts->addListener(first);
        // The convertor goes while listened to: it leaves the map then.
    }
    ports->stop();
}

// The composite address: letters outside the table refuse the slot with the error
// lines; the allowed parts shape the text it reads.
TEST(ValueKinds, AddressRecordFollowsItsAllowLetters)
{
    {
        LogCapture log;
        OneSlot bad("{type:'addr', name:'v', id:'m1', allow:'4x'}");
        EXPECT_EQ(nullptr, bad.slot);
        EXPECT_NE(std::string::npos, log.text().find("ERROR: unknown flag in saddress allow")) << log.text();
        EXPECT_NE(std::string::npos, log.text().find("ASSERT in gen/slots:2184")) << log.text();
    }
    OneSlot a("{type:'addr', name:'v', id:'m1', allow:'46/'}");
    ASSERT_TRUE(a.slot);
    IConvertor* c = a.slot->convertor();
    EXPECT_TRUE(c->check(string("10.0.0.0/8")));
    EXPECT_TRUE(c->check(string("2001:db8::/32")));
    c->parse(a.value(), string("10.1.0.0/16"));
    EXPECT_EQ("10.1.0.0/16", a.shown());
    nv::message m;
    a.type->packer->pack(m, a.object);
    EXPECT_TRUE(m.hasItem(nv::keyOf(1, TAG_MESSAGE)));
    OneSlot four("{type:'addr', name:'v', id:'m1', allow:'4'}");
    EXPECT_EQ("", four.shown());
}

// A form of the kinds with the layout kinds between them: a label row, a separator
// row, a tab page whose caption comes from the skin, and no password row in a
// read-only form.
TEST(ValueKinds, FormRowsWithLayoutKinds)
{
#ifdef _WIN32
    GTEST_SKIP() << "the stand-in views are the host build's";
#endif
    LoadedTypes types;
    const char text[] = "[{title:'T', path:[7], c:["
                        "{type:'label', name:'Addresses'},"
                        "{type:'ipaddr', name:'gw', id:'u1'},"
                        "{type:'separator'},"
                        "{type:'password', name:'pass', id:'s2'},"
                        "{type:'tab', name:'More'},"
                        "{type:'interval', name:'ttl', id:'u3', postfix:'s'},"
                        "{type:'tab', name:'Inline', inline:1},"
                        "{type:'string', name:'peer', id:'s4'}]}]";
    loadTypes(types, text, sizeof(text) - 1);
    ASSERT_EQ(1u, types.types.size());
    CType* t = types.types[0].get();
    Reference<DescriptorObject> o(t->createObject());
    Skin skin;
    skin.child(string("More"))->tab = string("Timers");
    RecordedForm editable;
    t->fillForm(&skin, &editable, o.get(), false);
    EXPECT_EQ("row Addresses: labelView(Addresses)\n"
              "row gw: ipAddressView(gw)\n"
              "row : separatorView()\n"
              "row pass: maskedTextView(pass)\n"
              "section Timers\n"
              "row ttl: textView(ttl) width=11 lines=1 | s\n"
              "row Inline: tabHeaderView(Inline)\n"
              "row peer: textView(peer) width=0 lines=1\n",
              editable.all());
    RecordedForm readOnly;
    t->fillForm(&skin, &readOnly, o.get(), true);
    EXPECT_EQ(std::string::npos, readOnly.all().find("pass")) << readOnly.all();
    for (auto& c : skin.children)
        delete c.second;
}

// "about" needs the window behind the form (its object-window interface): there its
// notes become the maker's status-line view, registered and loaded with the form;
// a form of no such window logs the descriptor error and adds nothing.
struct WindowForm : RecordedForm {
    void* cast(unsigned id) override { return id == CAST_ACTION_WINDOW ? this : RecordedForm::cast(id); }
};

PaneWindow* madeFor = nullptr;
vector<string>* notesGiven = nullptr;
IView* fakeAboutView(PaneWindow* window, vector<string>* notes)
{
    madeFor = window;
    notesGiven = notes;
    return emptyView(notes);
}

TEST(ValueKinds, AboutGoesToTheWindowsStatusLines)
{
    LoadedTypes types;
    const char text[] = "[{title:'T', path:[7], c:[{type:'string', name:'peer', id:'s4'}, {type:'about', name:'notes'}]}]";
    loadTypes(types, text, sizeof(text) - 1);
    CType* t = types.byTitle("T");
    ASSERT_TRUE(t);
    Slot* about = t->slot("notes");
    ASSERT_TRUE(about);
    Reference<DescriptorObject> o(t->createObject());

    setAboutViewMaker(fakeAboutView);
    WindowForm window;
    Views views(t->slots.size());
    t->fillForm(nullptr, &window, o.get(), false, views);
    EXPECT_EQ(reinterpret_cast<PaneWindow*>(&window), madeFor);
    EXPECT_EQ(about->valueIn(o.get()), static_cast<void*>(notesGiven));
    ASSERT_TRUE(views.at(about->index));
    EXPECT_NE(std::string::npos, window.all().find("row notes:")) << window.all();

    LogCapture log;
    RecordedForm plain;
    Views none(t->slots.size());
    t->fillForm(nullptr, &plain, o.get(), false, none);
    EXPECT_EQ(nullptr, none.at(about->index));
    EXPECT_EQ(std::string::npos, plain.all().find("notes")) << plain.all();
    EXPECT_NE(std::string::npos, log.text().find("ASSERT in gen/slots:7384")) << log.text();
    setAboutViewMaker(nullptr);
}

}  // namespace
