// Filling a form from a type: which rows, sections and views its slots make for one
// object, with the skin's hidden, read-only, renamed and tab entries, read-only forms
// and "opt" values. The host build's stand-in views say which view each slot chose.
#include <gtest/gtest.h>

#include "gen/skin.h"
#include "gen/slots/slot.h"
#include "gen/type/ctype.h"
#include "gen/type/descriptor_object.h"
#include "tests/gen/recorded_form.h"
#include "vuz/convertor/text.h"

namespace {

// A plain text field with a convertor of its own: the field kinds' default view.
class TextField : public ATextSlot {
public:
    TextField(const char* n, bool ro, bool opt, const char* post)
    {
        setName(n);
        readOnly = ro;
        optional = opt;
        postfix = post ? dupText(post) : nullptr;
    }
    bool realize(SlotMaster* master) override { return placeAndBind(master, false, false, readOnly, optional); }
    IConvertor* createConvertor() override { return textConvertor(0, (uint32_t)-1, false); }
};

struct Fixture {
    CType type;
    Skin skin;
    DescriptorObject* object = nullptr;

    Fixture()
    {
        type.add(*new TextField("name", false, false, nullptr));
        type.add(*new TextField("speed", true, false, "Mbps"));
        type.add(*new TextField("mtu", false, true, "bytes"));
        type.add(*new TextField("secret", false, false, nullptr));
        type.resolve();
        object = type.createObject();
        object->retain();
    }
    ~Fixture()
    {
        object->release();
        // A loaded skin's entries live as long as the program; this one is the test's.
        for (auto& c : skin.children)
            delete c.second;
    }

    std::string fill(bool readOnly)
    {
        RecordedForm form;
        type.fillForm(&skin, &form, object, readOnly);
        return form.all();
    }
};

TEST(Form, FieldRowsFollowTheSlotTheSkinAndTheForm)
{
#ifdef _WIN32
    GTEST_SKIP() << "the stand-in views are the host build's";
#endif
    Fixture f;
    f.skin.child(string("secret"))->hidden = true;
    EXPECT_EQ("row name: textView(name) width=5 lines=1\n"
              "row speed: widgetView(speed) width=9 lines=0 flag=0\n"
              "row mtu: defaultValueView(mtu) [textView(mtu) width=5 lines=1] | bytes\n",
              f.fill(false));
    // A read-only form shows every value read-only, postfixes inside the value.
    EXPECT_EQ("row name: widgetView(name) width=5 lines=0 flag=0\n"
              "row speed: widgetView(speed) width=9 lines=0 flag=0\n"
              "row mtu: unsetDisplayView(mtu) width=10\n",
              f.fill(true));
}

TEST(Form, SkinEntriesRenameLockAndOpenTabs)
{
#ifdef _WIN32
    GTEST_SKIP() << "the stand-in views are the host build's";
#endif
    Fixture f;
    Skin* name = f.skin.child(string("name"));
    name->name = string("Interface Name");
    name->ro = true;
    f.skin.child(string("mtu"))->tab = string("Advanced");
    std::string rows = f.fill(false);
    EXPECT_NE(std::string::npos, rows.find("row name: widgetView(Interface Name)")) << rows;
    EXPECT_NE(std::string::npos, rows.find("section Advanced\nrow mtu:")) << rows;
}

}  // namespace
