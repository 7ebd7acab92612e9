// Skins: the key rules, lookups with their scopes, the log dump byte for byte, and
// a fixture skin that renames and hides launcher entries, commands and fields.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>

#include "gen/skin.h"
#include "tests/gdi/log_capture.h"
#include "tests/gen/descriptor_fixture.h"

namespace {

std::string load(const std::string& text)
{
    LogCapture log;
    loadSkin(text.data(), (uint32_t)text.size());
    return log.text();
}

std::string str(const string& s)
{
    return std::string(s.c_str(), s.length());
}

TEST(SkinTest, TheDumpOfTheExampleSkin)
{
    EXPECT_EQ(
        "\n"
        "    System: NAME=<Sys> \n"
        "        Clock: HIDDEN \n"
        "        Users: RO NOTE=<read only here> \n",
        load("{System:{name:'Sys',Clock:0,Users:{ro:1,note:'read only here'}}}"));
    Skin* system = findSkin("System");
    EXPECT_EQ("Sys", str(system->nameOr("System")));
    EXPECT_TRUE(system->find("Clock")->hidden);
    EXPECT_TRUE(system->find("Users")->ro);
    EXPECT_EQ("read only here", str(system->find("Users")->note));
}

TEST(SkinTest, CommandsAndTitles)
{
    EXPECT_EQ(
        "\n"
        "    a: TITLE=<Main> \n"
        "    CMDS: \n"
        "            add: NAME=<New> \n"
        "            remove: HIDDEN \n",
        load("{a:{'&':{title:'Main',remove:0,add:{name:'New'}}}}"));
    Skin* a = findSkin("a");
    EXPECT_EQ("Main", str(a->titleOr("x")));
    ASSERT_NE(nullptr, a->commands);
    EXPECT_TRUE(a->commands->find("remove")->hidden);
    EXPECT_EQ("New", str(a->commands->find("add")->nameOr("Add")));
    EXPECT_EQ(0u, a->commands->children.count(string("title")));
    // "titles" is neither the title nor a command.
    load("{b:{'&':{titles:'x',title:7}}}");
    EXPECT_EQ(0u, findSkin("b")->commandsEntry()->children.size());
    EXPECT_EQ("t", str(findSkin("b")->titleOr("t")));
}

TEST(SkinTest, KeyRules)
{
    load(
        "{e:{names:'n',showall:1,notes:'x',separatorx:1,namex:{ro:1},show:1,separator:2,tab:'T',"
        "ro:'yes',x:1,x:{name:'y'},s:'text',name:3,note:{}}}");
    Skin* e = findSkin("e");
    // Keys that only begin like name, note, show or separator are ignored, not children.
    EXPECT_EQ(2u, e->children.size());
    EXPECT_TRUE(e->show);
    EXPECT_TRUE(e->separator);
    EXPECT_EQ("T", str(e->tabOr("")));
    EXPECT_FALSE(e->ro);  // not a number
    EXPECT_EQ("", str(e->name));
    // One child x, hidden and named y; a string makes a child and leaves it as it was.
    EXPECT_TRUE(e->find("x")->hidden);
    EXPECT_EQ("y", str(e->find("x")->name));
    Skin* s = e->find("s");
    EXPECT_NE(getDefaultSkin(), s);
    EXPECT_FALSE(s->hidden);
}

TEST(SkinTest, LookupsAndScopes)
{
    load("{w:{Field:{name:'Own'},Tab1:{Field:{name:'InTab'}}}}");
    Skin* w = findSkin("w");
    Skin* unknown = w->find("nothing");
    EXPECT_EQ(getDefaultSkin(), unknown);
    EXPECT_EQ("", str(unknown->name));
    EXPECT_FALSE(unknown->ro || unknown->show || unknown->hidden || unknown->separator);
    EXPECT_EQ("dflt", str(unknown->nameOr(string("dflt"))));
    EXPECT_EQ("Own", str(w->find("Field")->name));
    w->enterScope("Tab1");
    EXPECT_EQ("InTab", str(w->find("Field")->name));
    w->enterScope("NoSuchTab");  // clears the scope
    EXPECT_EQ("Own", str(w->find("Field")->name));
    w->enterScope("Tab1");
    w->leaveScope();
    EXPECT_EQ("Own", str(w->find("Field")->name));
    // Child names sort as signed bytes, shorter first.
    EXPECT_TRUE(Skin::keyLess(string("\xC0"), string("A")));
    EXPECT_TRUE(Skin::keyLess(string("ab"), string("abc")));
    EXPECT_FALSE(Skin::keyLess(string("b"), string("abc")));
}

TEST(SkinTest, ASkinThatDoesNotParse)
{
    load("{Keep:{name:'K'}}");
    Skin* kept = findSkin("Keep");
    std::string text = "{a:{name:'x'},,}";
    EXPECT_EQ("!!! ERROR PARSING SKIN\nSKIN:\n" + text + "\n", load(text));
    EXPECT_EQ(getDefaultSkin(), findSkin("a"));
    EXPECT_EQ(getDefaultSkin(), findSkin("Keep"));
    // Entries handed out before stay valid.
    EXPECT_EQ("K", str(kept->name));
    // An incomplete document: nothing installed beyond an empty skin, no error lines.
    EXPECT_EQ("", load("{a:{name:'x'}"));
    EXPECT_EQ(getDefaultSkin(), findSkin("a"));
    EXPECT_EQ("", load(""));
}

TEST(SkinTest, DeepNestingEndsInAnOrderlyRefusal)
{
    DeepChain chain(100000, "t", "c", "t");
    Skin* root = new Skin;
    LogCapture log;
    root->fill(chain.top);
    EXPECT_EQ("skin nested too deeply\n", log.text());
    // Entries are never freed by the program; this tree was never installed.
    std::vector<Skin*> open{root};
    while (!open.empty()) {
        Skin* s = open.back();
        open.pop_back();
        for (auto& c : s->children)
            open.push_back(c.second);
        delete s;
    }
}

// The fixture as a router administrator writes one: the launcher's "IP" group is
// renamed, two of its entries hidden, the address table retitled with its remove
// button hidden and add renamed, and fields renamed, locked and hidden, some of
// them inside a tab.
TEST(SkinTest, AFixtureSkinRenamesAndHidesLauncherEntriesAndFields)
{
    FILE* f = fopen(SKIN_FIXTURE, "rb");
    ASSERT_NE(nullptr, f) << SKIN_FIXTURE;
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    fclose(f);
    EXPECT_EQ(
        "\n"
        "    IP: NAME=<Addressing> \n"
        "        Addresses: TITLE=<Router addresses> \n"
        "        CMDS: \n"
        "                add: NAME=<New address> \n"
        "                remove: HIDDEN \n"
        "            Address: NAME=<IP> NOTE=<IPv4 with prefix> \n"
        "            Comment: HIDDEN \n"
        "            General: \n"
        "                Network: RO NAME=<Net> \n"
        "            Interface: RO \n"
        "        Neighbors: HIDDEN \n"
        "        Pool: HIDDEN \n"
        "    System: \n"
        "        Clock: \n"
        "    Tools: HIDDEN \n",
        load(text));

    // The launcher: a renamed group with two hidden entries, a hidden group.
    Skin* ip = findSkin("IP");
    EXPECT_EQ("Addressing", str(ip->nameOr("IP")));
    EXPECT_TRUE(ip->find("Pool")->hidden);
    EXPECT_TRUE(ip->find("Neighbors")->hidden);
    EXPECT_FALSE(ip->find("Addresses")->hidden);
    EXPECT_TRUE(findSkin("Tools")->hidden);
    EXPECT_TRUE(findSkin("System")->separator);
    EXPECT_TRUE(findSkin("System")->show);
    // The table window: its title and buttons.
    Skin* addresses = ip->find("Addresses");
    EXPECT_EQ("Router addresses", str(addresses->titleOr("Addresses")));
    EXPECT_TRUE(addresses->commands->find("remove")->hidden);
    EXPECT_EQ("New address", str(addresses->commands->find("add")->nameOr("Add")));
    EXPECT_FALSE(addresses->commands->find("set")->hidden);
    // Fields: renamed with a note, read-only, hidden, and inside a tab.
    EXPECT_EQ("IP", str(addresses->find("Address")->nameOr("Address")));
    EXPECT_EQ("IPv4 with prefix", str(addresses->find("Address")->note));
    EXPECT_TRUE(addresses->find("Interface")->ro);
    EXPECT_TRUE(addresses->find("Comment")->hidden);
    EXPECT_EQ("Basics", str(addresses->find("General")->tabOr("General")));
    addresses->enterScope("General");
    EXPECT_TRUE(addresses->find("Network")->ro);
    EXPECT_EQ("Net", str(addresses->find("Network")->name));
    addresses->leaveScope();
    EXPECT_EQ(getDefaultSkin(), addresses->find("Network"));
    // Unknown entries keep the descriptor's texts.
    EXPECT_EQ("Routes", str(ip->find("Routes")->nameOr("Routes")));
}

}  // namespace
