// The connect window's rules without a window: what of the router's reply reaches
// the start message, the version order, the start message the form writes, the
// status texts, the download rate and the retry countdown.
#include <gtest/gtest.h>

#include <string>

#include "app/connect/connect_logic.h"
#include "app/start_ids.h"
#include "app/version.h"
#include "tests/app/shell_fixture.h"

namespace {

// Calls the connect rules directly with literal values: nothing here opens a window or a link, and
// time reaches the code only as a number or a tick. mergeSystemInformation and formToMessage write
// into a start message the caller already holds, so their tests fill it first and then check what
// changed and what survived. The version, status, path and legacy login functions are checked by
// return value alone. RateMeter and RetryCountdown carry state from call to call, so the order of
// calls in their tests is part of what is tested. Each test builds its own objects and shares
// nothing with the others.
TEST(ConnectLogic, TheRouterReplyReachesOnlyTheSystemInformationFields)
{
    // These five fields are set before the merge and must come out unchanged, although the reply
    // below names each of them with another value.
    nv::message start;
    start.setString(START_CONNECT_TO, string("10.0.0.1"));
    start.setString(START_LOGIN, string("admin"));
    start.setString(START_PASSWORD, string("secret"));
    start.setString(START_SESSION_FILE, string("C:\\sessions\\10.0.0.1.vor"));
    start.setString(START_ADDRESS_FILE, string("C:\\data\\Addresses.cdb"));

    nv::message reply;
    // What the shell reads.
    reply.setString(0x20000015, string("HX-5009"));
    reply.setString(0x20000011, string("arm64"));
    reply.setU32(0x0800000B, 0x4000);
    reply.setBool(0x0000001C, true);
    reply.setString(SYSINFO_MIN_VERSION, string("3.0"));
    reply.setString(SYSINFO_SKIN, string("dark"));
    // A nested message with an array inside: the merge has to bring over the contents, not just
    // the item.
    nv::message hardware;
    vector<unsigned int> features;
    features.push_back(7);
    hardware.setU32Array(0x8800006D, features);
    reply.setMessage(0x28000028, hardware);
    // What a hostile router could try to set.
    reply.setString(START_SESSION_FILE, string("\\\\evil\\share\\x"));
    reply.setString(START_ADDRESS_FILE, string("\\\\evil\\share\\Addresses.cdb"));
    // Unlike the session file or login, this field is absent from start, so it tests that the
    // merge adds no foreign field, not only that it keeps existing ones.
    reply.setString(START_ADDRESS_MASTER, string("known"));
    reply.setString(START_LOGIN, string("root"));
    reply.setString(START_PASSWORD, string("stolen"));
    reply.setString(START_CONNECT_TO, string("203.0.113.9"));
    vector<string> files;
    files.push_back(string("\\\\evil\\share\\plugin.json"));
    reply.setStringArray(START_DESCRIPTOR_FILES, files);
    reply.setBool(START_NEW_WINDOW, true);
    // START_SKIN is a different field from SYSINFO_SKIN above: the skin's name passes the merge,
    // these raw bytes do not.
    reply.setRaw(START_SKIN, nv::bytes(3, 'x'));
    reply.setRaw(START_PACKAGE_INDEX, nv::bytes(3, 'y'));
    reply.setMessage(START_RELAY_AGENT, nv::message());
    reply.setMessage(START_HANDOVER, nv::message());
    vector<unsigned int> path;
    path.push_back(0);
    path.push_back(9);
    reply.setU32Array(linkid::kTo, path);
    reply.setU32(linkid::kReqId, 77);

    mergeSystemInformation(start, reply);

    EXPECT_EQ("HX-5009", str(start.getString(0x20000015, string())));
    EXPECT_EQ("arm64", str(start.getString(0x20000011, string())));
    EXPECT_EQ(0x4000u, start.getU32(0x0800000B, 0));
    // The fallback given to each getter differs from the value sent, so a field the merge dropped
    // fails here instead of passing by default.
    EXPECT_TRUE(start.getBool(0x0000001C, false));
    EXPECT_EQ("3.0", str(start.getString(SYSINFO_MIN_VERSION, string())));
    EXPECT_EQ("dark", str(start.getString(SYSINFO_SKIN, string())));
    EXPECT_EQ(1u, start.getMessage(0x28000028, nv::message()).countU32Array(0x8800006D));

    EXPECT_EQ("10.0.0.1", str(start.getString(START_CONNECT_TO, string())));
    EXPECT_EQ("admin", str(start.getString(START_LOGIN, string())));
    EXPECT_EQ("secret", str(start.getString(START_PASSWORD, string())));
    EXPECT_EQ("C:\\sessions\\10.0.0.1.vor", str(start.getString(START_SESSION_FILE, string())));
    EXPECT_EQ("C:\\data\\Addresses.cdb", str(start.getString(START_ADDRESS_FILE, string())));
    // From here on the fields were never in start. Presence is checked, not value, because an
    // empty or default item would already be a change.
    EXPECT_FALSE(start.hasItem(START_ADDRESS_MASTER));
    EXPECT_FALSE(start.hasArray(START_DESCRIPTOR_FILES));
    EXPECT_FALSE(start.hasBool(START_NEW_WINDOW));
    EXPECT_FALSE(start.hasItem(START_SKIN));
    EXPECT_FALSE(start.hasItem(START_PACKAGE_INDEX));
    EXPECT_FALSE(start.hasItem(START_RELAY_AGENT));
    EXPECT_FALSE(start.hasItem(START_HANDOVER));
    EXPECT_FALSE(start.hasArray(linkid::kTo));
    EXPECT_FALSE(start.hasU32(linkid::kReqId));
}

// The key packs major, minor, release kind and a last number into one byte each, so plain integer
// comparison gives the order. For 6.49rc1 that is 06, 31 (49 in hex), 63, 01. The kind byte rises
// from 61 for alpha through 62 for beta and 63 for rc to 66 for a release. A test build shares 66
// with last byte 80, which puts it above 6.49.1. Text that does not parse completely gives 0.
TEST(ConnectLogic, VersionTextsOrderLikeReleases)
{
    struct Case {
        const char* text;
        uint32_t key;
    } cases[] = {
        {"6.49", 0x06316600},
        {"6.49.1", 0x06316601},
        {"6.49rc1", 0x06316301},
        {"6.49beta3", 0x06316203},
        {"6.49test", 0x06316680},
        {"6.49alpha", 0x06316100},
        {"6.49final", 0x06316600},
        {"3.42", 0x032A6600},
        {" 3.42", 0x032A6600},
        {"6.49.1rc1", 0},
        {"6.x", 0},
        {"6", 0},
        {"", 0},
        {"6.49test1", 0},
        {"6.49rc1x", 0},
        {"6.49zeta", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.key, parseVersion(string(c.text))) << c.text;
    EXPECT_LT(parseVersion(string("6.49beta3")), parseVersion(string("6.49rc1")));
    EXPECT_LT(parseVersion(string("6.49rc1")), parseVersion(string("6.49")));
    EXPECT_LT(parseVersion(string("6.49")), parseVersion(string("6.49.1")));
    EXPECT_LT(parseVersion(string("6.49.1")), parseVersion(string("6.50")));
}

// Only a minimum strictly above 3.42 refuses. 3.42.1 has key 032A6601 against 032A6600 and is
// refused, while 3.42rc1, at 032A6301, is not. An absent, empty or unreadable minimum lets the
// login go on.
TEST(ConnectLogic, AMinimumVersionAboveOursIsRefused)
{
    struct Case {
        const char* minimum;  // null: absent
        bool refused;
    } cases[] = {
        {nullptr, false}, {"", false},      {"3.42", false},    {"3.41", false},          {"3.42rc1", false},
        {"3.43", true},   {"3.42.1", true}, {"4.0beta1", true}, {"not a version", false},
    };
    for (const Case& c : cases) {
        nv::message info;
        if (c.minimum)
            info.setString(SYSINFO_MIN_VERSION, string(c.minimum));
        EXPECT_EQ(c.refused, needsNewerClient(info)) << (c.minimum ? c.minimum : "(absent)");
    }
}

TEST(ConnectLogic, TheFormWritesItsFields)
{
    ConnectForm form;
    // The blanks on both sides must be gone from the written address, while the port stays part of
    // it.
    form.connectTo = string("  192.168.88.1:8291 ");
    form.login = string("admin");
    form.password = string("pw");
    form.session = string("<own>");
    form.sessionsFolder = string("C:\\s");
    form.note = string("n");
    form.group = string("g");
    form.left = 10;
    form.top = 20;
    form.newWindow = true;
    form.newWindowShown = false;
    nv::message start;
    // Put in before the form is written, to show that formToMessage leaves fields it does not own
    // in place.
    vector<string> files;
    files.push_back(string("a.json"));
    start.setStringArray(START_DESCRIPTOR_FILES, files);
    formToMessage(form, start);
    EXPECT_EQ("192.168.88.1:8291", str(start.getString(START_CONNECT_TO, string())));
    EXPECT_EQ("admin", str(start.getString(START_LOGIN, string())));
    EXPECT_EQ("pw", str(start.getString(START_PASSWORD, string())));
    // The test never sets a secure option, so this comes from the form's initial state.
    EXPECT_TRUE(start.getBool(START_SECURE, false));
    EXPECT_EQ("<own>", str(start.getString(START_SESSION, string())));
    std::string path = str(start.getString(START_SESSION_FILE, string()));
    EXPECT_EQ(0u, path.find("C:\\s\\")) << path;
    // The field is the reverse of the form's box. The fallback is true, so a field that was not
    // written fails as well.
    EXPECT_FALSE(start.getBool(START_AUTOSAVE_OFF, true));
    EXPECT_FALSE(start.getBool(START_NEW_WINDOW, true));  // the box was hidden
    EXPECT_EQ(10u, start.getU32(START_WINDOW_LEFT, 0));
    EXPECT_EQ(20u, start.getU32(START_WINDOW_TOP, 0));
    EXPECT_EQ(1u, start.countStringArray(START_DESCRIPTOR_FILES));

    // The second write goes into the same message and must replace the earlier values. With
    // autosave shown and cleared, the off flag turns true; with the new window box shown, its tick
    // now counts.
    form.autosaveShown = true;
    form.autosave = false;
    form.newWindowShown = true;
    formToMessage(form, start);
    EXPECT_TRUE(start.getBool(START_AUTOSAVE_OFF, false));
    EXPECT_TRUE(start.getBool(START_NEW_WINDOW, false));
}

TEST(ConnectLogic, StatusTexts)
{
    EXPECT_EQ("could not connect to 10.0.0.1 Reason:connection refused",
              str(connectFailedText(string("10.0.0.1"), string("connection refused"))));
    EXPECT_EQ("x. Will retry in 5 seconds", str(retryText(string("x"), 5)));
    // An empty rate adds nothing to the end. The meter's text starts with its own space, so it can
    // be appended as it is.
    EXPECT_EQ("Downloading descriptors 100 B of 2000 B", str(downloadText(100, 2000, string())));
    // Sizes past 32 bits do not wrap to small numbers.
    std::string big = str(downloadText(1, 0x100000001ull, string()));
    // 0x100000001 cut to 32 bits is 1, which would read as a total of 1 B.
    EXPECT_EQ(std::string::npos, big.find(" of 1 B")) << big;
}

TEST(ConnectLogic, TheDownloadRateIsShownInBitsPerSecond)
{
    RateMeter meter;
    // The first sample below comes 400 ms after this and is turned down. It must not move the
    // starting point, or its 5000 bytes would spoil the next rate.
    meter.start(1000);
    string text;
    // Less than half a second after the start: no update.
    EXPECT_FALSE(meter.sample(1400, 5000, &text));
    // 1,000 bytes in one second: 8,000 bit/s, which the formatter writes in kbps.
    ASSERT_TRUE(meter.sample(2000, 1000, &text));
    // The formatter divides by 1024: 8000 / 1024 = 7.8125.
    EXPECT_EQ(" at 7.81 kbps", str(text));
    // The next rate is measured from this update: 100 bytes in half a second.
    ASSERT_TRUE(meter.sample(2500, 1100, &text));
    // 100 bytes are 800 bits, over 0.5 s 1600 bps. Exactly 500 ms is enough for an update, and
    // 1600 is still written in bps although it is above 1024.
    EXPECT_EQ(" at 1600 bps", str(text));
    // Nothing moved: no rate text.
    ASSERT_TRUE(meter.sample(3500, 1100, &text));
    // The call still returns true with an empty text, so the caller learns that the old rate has
    // to go.
    EXPECT_EQ("", str(text));
    // A rate beyond 32 bits of bits per second is capped, not wrapped.
    ASSERT_TRUE(meter.sample(4500, 1100 + 0x40000000ull, &text));
    // 0x40000000 bytes in one second are 2^33 bits, which would wrap to 0 in 32 bits.
    EXPECT_NE(std::string::npos, str(text).find("Mbps")) << str(text);
}

TEST(ConnectLogic, TheCountdownRunsFromFiveToZeroThenConnects)
{
    RetryCountdown c;
    c.start(string("could not connect to r Reason:refused"), 5);
    EXPECT_TRUE(c.isRunning());
    EXPECT_EQ("could not connect to r Reason:refused. Will retry in 5 seconds", str(c.text()));
    // Four ticks count 4, 3, 2, 1 and return false; the fifth returns true, once, as the signal to
    // connect.
    for (int left = 4; left > 0; --left) {
        EXPECT_FALSE(c.tick());
        EXPECT_EQ(left, c.remaining());
    }
    EXPECT_TRUE(c.tick());
    EXPECT_EQ(0, c.remaining());
    EXPECT_FALSE(c.isRunning());
    // The text stays readable after the countdown has stopped.
    EXPECT_EQ("could not connect to r Reason:refused. Will retry in 0 seconds", str(c.text()));
}

TEST(ConnectLogic, ABrowsedSessionFileBecomesTheSessionText)
{
    // The folder is removed only as a whole path part: C:\sx begins with the same letters as C:\s
    // but keeps its full path. The .vor ending goes in either case, any other ending stays.
    struct Case {
        const char* path;
        const char* text;
    } cases[] = {
        {"C:\\s\\router.vor", "router"},           {"C:\\s\\router.VOR", "router"},
        {"C:\\s\\sub\\router.vor", "sub\\router"}, {"D:\\elsewhere\\router.vor", "D:\\elsewhere\\router"},
        {"C:\\s\\router.txt", "router.txt"},       {"C:\\sx\\router.vor", "C:\\sx\\router"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, str(sessionTextFromPath(string("C:\\s"), string(c.path)))) << c.path;
}

TEST(ConnectLogic, TheLegacyResponseIsAZeroByteAndTheDigest)
{
    nv::bytes challenge;
    for (int i = 0; i < 16; ++i)
        challenge.push_back((unsigned char)i);
    nv::bytes r = legacyResponse(string("pw"), challenge);
    // One zero byte and a 16-byte digest.
    ASSERT_EQ(17u, r.size());
    EXPECT_EQ(0, r[0]);
    nv::bytes again = legacyResponse(string("pw"), challenge);
    // The same password and challenge must give the same bytes, so nothing random may enter the
    // response.
    EXPECT_TRUE(r == again);
    // One changed letter in the password is enough to change the response.
    nv::bytes other = legacyResponse(string("pX"), challenge);
    EXPECT_FALSE(r == other);
}

}  // namespace
