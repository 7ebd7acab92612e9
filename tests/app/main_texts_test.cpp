// The main window's texts: its title as the router's answers fill it in, the session
// box's label and the session path taken from a session file's name.
#include <gtest/gtest.h>

#include "app/main/main_texts.h"
#include "tests/app/shell_fixture.h"

TEST(MainTexts, TitleBeforeAndAfterTheRouterAnswers)
{
    EXPECT_EQ("admin@10.0.0.1 - RuVelo (64bit)", str(initialMainTitle(string("admin"), string("10.0.0.1"))));
    // Cut as the 80-character buffer it was formatted into cut it.
    std::string longAddress(120, 'a');
    EXPECT_EQ(79u, initialMainTitle(string("u"), string(longAddress.c_str())).length());

    MainTitleParts p;
    p.login = string("admin");
    p.address = string("10.0.0.1");
    p.identity = string("gw");
    // No version yet: the title stays as it is.
    EXPECT_EQ("", str(mainTitle(p)));
    p.version = string("7.1");
    EXPECT_EQ("admin@10.0.0.1 (gw) - RuVelo (64bit) v7.1", str(mainTitle(p)));
    p.relayAgent = string("relay.example");
    p.boardName = string("HX-1");
    p.architecture = string("arm64");
    EXPECT_EQ("admin@10.0.0.1 (gw) via relay.example - RuVelo (64bit) v7.1 on HX-1 (arm64)",
              str(mainTitle(p)));
    p.daughter = string("lte");
    EXPECT_EQ("admin@10.0.0.1 (gw) via relay.example - RuVelo (64bit) v7.1 on HX-1+lte (arm64)",
              str(mainTitle(p)));
    // A daughter board without a board name is not shown.
    p.boardName = string();
    EXPECT_EQ("admin@10.0.0.1 (gw) via relay.example - RuVelo (64bit) v7.1 (arm64)", str(mainTitle(p)));
}

TEST(MainTexts, SessionLabelAndPath)
{
    struct Case {
        const char* path;
        const char* label;
    } labels[] = {
        {"", ""},
        {"plain", "plain"},
        {"C:\\Users\\me\\sessions\\10.0.0.1", "10.0.0.1"},
        {"C:/mixed\\dirs/fe80%%1", "fe80::1"},
        {"sessions\\a%b", "a:b"},
        {"ends\\", ""},
    };
    for (const Case& c : labels)
        EXPECT_EQ(c.label, str(sessionLabel(string(c.path)))) << c.path;

    struct PathCase {
        const char* file;
        const char* path;
    } paths[] = {
        {"C:\\s\\router.vor", "C:\\s\\router"},
        {"C:\\s\\router.VOR", "C:\\s\\router"},
        {"x.Vor", "x"},
        // Only a text longer than the ending loses it.
        {".vor", ".vor"},
        {"router.vo", "router.vo"},
        {"", ""},
    };
    for (const PathCase& c : paths)
        EXPECT_EQ(c.path, str(sessionPathOf(string(c.file)))) << c.file;
}
