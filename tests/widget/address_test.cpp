// The address edit's tooltip and reverse lookups. Run through with_hosts.sh:
// names come from a private hosts file, never from a name server.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <string>

#include "tests/toolkit/screen.h"
#include "tests/widget/widget_fixture.h"
#include "vuz/widget/ip_address_edit.h"
#include "vuz/window/tooltip.h"

using namespace widgettest;

namespace {

std::string str(string const& s)
{
    return std::string(s.c_str(), s.size());
}

std::string tipText(IWindow* tip)
{
    TooltipWindow* t = dynamic_cast<TooltipWindow*>(tip);
    if (!t || t->getLines().size() == 0)
        return "";
    std::string all;
    for (uint32_t i = 0; i < t->getLines().size(); ++i)
        all += (i ? "\n" : "") + str(t->getLines()[i]);
    return all;
}

class Address : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        WSADATA d;
        WSAStartup(MAKEWORD(1, 1), &d);
    }
    void SetUp() override
    {
        board = new Board();
        form = makeForm(Rect(Point(100, 100), Point(300, 120)), board);
        screen::settle();
    }
    void TearDown() override
    {
        form->destroy();
        screen::pumpUntil([] { return pendingAddressLookups() == 0; }, 5000);
        screen::settle();
    }
    // The edit's tooltip, realized as the toolkit would show it (its
    // destruction then tells the edit).
    IWindow* tipOf(IWindow* e)
    {
        IWindow* t = e->getTooltipWindow(Point(20, 20));
        if (t)
            t->create(form);
        return t;
    }
    IWindow* edit(char const* text)
    {
        IWindow* e = createIPAddressEdit();
        board->add(e);
        e->setBounds(nullptr, Rect(Point(10, 10), Point(150, 24)), 0);
        e->setText(string(text));
        return e;
    }
    Board* board;
    FormWindow* form;
};

TEST_F(Address, TooltipShowsTheAddressThenTheName)
{
    struct Case {
        char const* text;
        char const* dotted;
        char const* name;  // null: no lookup starts
    } cases[] = {
        {"10.1.2.3", "10.1.2.3", "router.test"},
        {"127.0.0.1", "127.0.0.1", "localhost"},
        {"255.255.255.255", "255.255.255.255", nullptr},
        {"0.0.0.0", "0.0.0.0", nullptr},
        {"10.1", "10.0.0.1", ""},  // a lookup runs; the name depends on the hosts file
    };
    for (auto const& c : cases) {
        IWindow* e = edit(c.text);
        Reference<IWindow> tip(tipOf(e));
        ASSERT_TRUE(tip.get()) << c.text;
        EXPECT_EQ(tipText(tip), c.dotted);
        if (!c.name) {
            EXPECT_EQ(pendingAddressLookups(), 0u) << c.text << " starts no lookup";
        } else {
            EXPECT_TRUE(screen::pumpUntil([] { return pendingAddressLookups() == 0; }, 10000)) << c.text;
            if (*c.name) {
                EXPECT_EQ(tipText(tip), c.name);
            }
        }
        tip->destroy();
        e->destroy();
    }
}

TEST_F(Address, NoTooltipForTextThatIsNotAnAddress)
{
    IWindow* e = edit("abc");
    EXPECT_EQ(e->getTooltipWindow(Point(20, 20)), nullptr);
    EXPECT_EQ(pendingAddressLookups(), 0u);
}

TEST_F(Address, LongHostNamesFitTheBuffer)
{
    IWindow* e = edit("10.9.8.7");
    Reference<IWindow> tip(tipOf(e));
    ASSERT_TRUE(screen::pumpUntil([] { return pendingAddressLookups() == 0; }, 10000));
    std::string name = tipText(tip);
    EXPECT_EQ(name.rfind("long-name-segment-00", 0), 0u) << name;
    EXPECT_GT(name.size(), 240u);
    tip->destroy();
}

TEST_F(Address, DestroyingTheEditMidLookupIsClean)
{
    for (int i = 0; i < 5; ++i) {
        IWindow* e = edit(i % 2 ? "10.1.2.3" : "10.9.8.7");
        Reference<IWindow> tip(tipOf(e));
        // The edit goes first, then its tooltip; the answer finds nobody.
        e->destroy();
        tip->destroy();
    }
    // A second edit whose tooltip goes before the answer: the late answer is
    // matched to its own request and changes nothing.
    IWindow* e = edit("10.1.2.3");
    Reference<IWindow> first(tipOf(e));
    first->destroy();
    Reference<IWindow> second(tipOf(e));
    EXPECT_TRUE(screen::pumpUntil([] { return pendingAddressLookups() == 0; }, 10000));
    EXPECT_EQ(tipText(first), "10.1.2.3")
        << "a cancelled lookup's answer is not written into its old tooltip";
    EXPECT_EQ(tipText(second), "router.test");
    second->destroy();
}

}  // namespace
