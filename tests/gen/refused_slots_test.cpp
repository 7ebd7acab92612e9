// A slot its type refuses inside every compound kind that holds sub-slots: the
// compound forgets it, so the object made of the router's reply is read, packed,
// copied, formatted, shown and tabled without ever touching the place the refused
// slot never got (it would be the object's header).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/message/message.h"
#include "gen/slots/slot.h"
#include "gen/type/ctype.h"
#include "gen/type/descriptor_object.h"
#include "gen/type/generic_packer.h"
#include "tests/gdi/log_capture.h"
#include "tests/gen/kind_fixture.h"
#include "tests/gen/recorded_form.h"
#include "tests/gen/recording_pane.h"

namespace {

using kinds::Loaded;
using kinds::str;
using nv::keyOf;

// A set without an enumeration is refused when the type realizes it.
const std::string kBad = "{type:'set',name:'bad',id:'u9'}";
const std::string kPart = "{type:'string',name:'a',id:'s1'}";

struct Case {
    const char* kind;
    std::string slots;
    const char* logged = "has no enum";  // why the child was refused
    const char* gone = nullptr;          // a slot that cannot work without it
};

std::vector<Case> cases()
{
    const std::string both = "[" + kPart + "," + kBad + "]";
    return {
        {"group", "{type:'group',name:'g',c:" + both + "}"},
        {"group with keys", "{type:'group',name:'g',id:'b7',keys:['bad','a'],c:" + both + "}"},
        {"grid", "{type:'grid',name:'gr',c:" + both + "}"},
        {"deck", "{type:'number',name:'sel',id:'u2'},{type:'deck',name:'d',selon:'sel',panes:[{vals:[0],c:" +
                     both + "}]}"},
        {"tuple", "{type:'tuple',name:'t',c:" + both + "}"},
        {"union", "{type:'union',name:'u',id:'u3',c:" + both + "}"},
        {"single union",
         "{type:'union',name:'u',single:1,c:[" + kPart + ",{type:'set',name:'bad',id:'u9'}]}"},
        {"refused union in a group",
         "{type:'group',name:'g',c:[" + kPart +
             ",{type:'union',name:'bad',single:1,c:[{type:'enm',name:'x',id:'u10'},{type:'tuple',name:'y'}]}]"
             "}",
         "ASSERT in gen/slots:4314"},
        {"toolbar", "{type:'toolbar',name:'tb',c:[{type:'doit',name:'go',cmd:5}," + kBad + "]}," + kPart},
        {"statusbar", "{type:'statusbar',c:" + both + "}"},
        // Wrappers that cannot work without their child go with it.
        {"prefix", "{type:'prefix',name:'p',c:" + kBad + "}," + kPart, "has no enum", "p"},
        {"opt", "{type:'opt',name:'o',c:" + kBad + "}," + kPart, "has no enum", "o"},
        {"not", "{type:'not',name:'n',id:'b5',c:" + kBad + "}," + kPart, "has no enum", "n"},
        {"multi of tuples", "{type:'multi',name:'rows',id:'M20',c:{type:'tuple',c:" + both + "}}," + kPart},
        {"multituple",
         "{type:'multituple',name:'pairs',c:[{type:'multinumber',name:'l',id:'U11',c:{type:'number'}},"
         "{type:'multinumber',name:'r',id:'U12',c:{type:'set'}}]}," +
             kPart},
        {"numbertable",
         "{type:'numbertable',name:'nt',id:'U4',c:[{type:'number',name:'col'}," + kBad + "]}," + kPart},
        {"object", "{type:'object',name:'o',id:'m40',c:" + both + "}"},
        {"object with own fields", "{type:'object',name:'o',c:" + both + "}"},
        // Slots that read the refused one's value, found by name before it was refused.
        {"deck whose selector is refused",
         "{type:'deck',name:'d',selon:'bad',panes:[{vals:[0],c:[" + kPart +
             "]}]},{type:'hyperlink',name:'bad',id:'u9'}",
         "ASSERT in gen/slots:1358", "d"},
        {"rate whose counter is refused",
         "{type:'changerate',name:'r',value:'bad'},{type:'hyperlink',name:'bad',id:'u9'}," + kPart,
         "ASSERT in gen/slots:1358", "r"},
        {"multi of objects", "{type:'multi',name:'objs',id:'M21',c:{type:'object',c:" + both + "}}," + kPart},
    };
}

nv::message reply()
{
    nv::message m;
    m.setString(keyOf(1, TAG_STRING), string("value"));
    m.setU32(keyOf(9, TAG_U32), 7);
    m.setU32(keyOf(2, TAG_U32), 0);
    m.setU32(keyOf(3, TAG_U32), 0);
    m.setU32Array(keyOf(4, TAG_U32_ARRAY), kinds::u32s({1, 2, 3, 4}));
    m.setU32Array(keyOf(11, TAG_U32_ARRAY), kinds::u32s({1, 2}));
    m.setU32Array(keyOf(12, TAG_U32_ARRAY), kinds::u32s({3, 4}));
    nv::message inner;
    inner.setString(keyOf(1, TAG_STRING), string("inner"));
    inner.setU32(keyOf(9, TAG_U32), 0xFFFFFFFF);
    m.setMessage(keyOf(0x40, TAG_MESSAGE), inner);
    vector<nv::bytes> items;
    items.push_back(nv::flatten(inner));
    items.push_back(nv::flatten(inner));
    m.setMessageArray(keyOf(0x20, TAG_MESSAGE_ARRAY), items);
    m.setMessageArray(keyOf(0x21, TAG_MESSAGE_ARRAY), items);
    return m;
}

TEST(RefusedSlots, EveryCompoundForgetsARefusedChild)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.kind);
        LogCapture log;
        Loaded l(c.slots);
        ASSERT_NE(nullptr, l.o) << log.text();
        EXPECT_NE(std::string::npos, log.text().find(c.logged)) << log.text();
        EXPECT_EQ(nullptr, l.slot("bad"));
        if (c.gone) {
            EXPECT_EQ(nullptr, l.slot(c.gone));
        }

        // The router's reply, packed back: the refused field neither read nor sent.
        nv::message in = reply();
        l.t->packer->unpack(in, l.o);
        nv::message out = l.pack();
        EXPECT_FALSE(out.hasU32(keyOf(9, TAG_U32)));
        l.t->packer->unpack(out, l.o);

        // A second object takes the first one's values, slot by slot.
        DescriptorObject* copy = l.t->createObject();
        copy->retain();
        for (Slot* s : l.t->slots)
            if (s)
                s->copy(copy->record(), l.o->record());
        copy->release();

        // Formatted, shown in a form and in a table: nothing of the refused slot.
        for (Slot* s : l.t->slots)
            if (s)
                s->valueText(l.record());
        RecordedForm form;
        l.t->fillForm(nullptr, &form, l.o, false);
        EXPECT_EQ(std::string::npos, form.all().find("bad")) << form.all();
        RecordingPane pane;
        l.t->addColumns(nullptr, &pane);
        for (const RecordingPane::Column& col : pane.columns) {
            EXPECT_NE("bad", col.name);
            col.renderer->getText(l.o);
        }
        l.o->setToDefaults();
    }
}

}  // namespace
