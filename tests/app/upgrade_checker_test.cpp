// The upgrade checker's decisions against a recording transfer: the files it asks
// for, the status texts its subscribers see, its replies to command 1, and what a
// download that fails its signature check leaves.
#include <string>
#include <vector>

#include "app/start_ids.h"
#include "app/upgrade/upgrade_checker.h"
#include "tests/link/link_fixture.h"

using namespace linkid;

namespace {

// Plays the network's part by hand. A fake host notes each transfer it is asked for, and the tests
// then call onHttpData, onHttpProgress and onHttpDone as a transfer would. Commands travel through
// a link handler like a client's, and notifications are collected by the recording hooks. The
// order of calls carries the meaning, because onHttpDone does not say what has finished: after a
// subscription the first one delivers the version, the second the change log, and one during a
// download ends the download.
const uint32_t kObjs = linkid::key(STD_OBJS, TAG_MESSAGE_ARRAY);

// Touches neither network nor disk. gets and intoFiles grow together, so the same index describes
// one request; the plain fields at the end set what the next call answers.
struct FakeHost : IUpgradeHost {
    void get(const string& url, bool intoFile) override
    {
        gets.push_back(std::string(url.c_str(), url.length()));
        intoFiles.push_back(intoFile);
    }
    void close() override { ++closes; }
    uint32_t contentLength() override { return length; }
    bool createDownloadFile() override
    {
        ++filesMade;
        return canCreate;
    }
    void discardDownload() override { ++discards; }
    UpgradeLaunch launchDownload() override
    {
        ++launches;
        return launchOutcome;
    }
    string serverHost() override { return string("upgrade.test"); }

    std::vector<std::string> gets;
    std::vector<bool> intoFiles;
    int closes = 0;
    int filesMade = 0;
    int launches = 0;
    int discards = 0;
    uint32_t length = 0;
    bool canCreate = true;
    UpgradeLaunch launchOutcome = UPGRADE_STARTED;
};

std::string text(const string& s)
{
    return std::string(s.c_str(), s.length());
}

class UpgradeCheckerTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        client = createHandler(&hooks, 0xFFFFFFFF);
        host = new FakeHost;
        checker = new UpgradeChecker(host);
    }
    void TearDown() override
    {
        // The checker goes before the host it was built on, and both before the link underneath is
        // taken down.
        checker = nullptr;
        host = nullptr;
        client = nullptr;
        LinkTest::TearDown();
    }
    // Sends one command to the checker and returns the first reply, or an empty message if none
    // came. The zero time step gives pending work a turn before the reply is read.
    nv::message ask(uint32_t cmd)
    {
        Reference<RecordingListener> l(new RecordingListener);
        const uint32_t p[] = {0, LOCAL_UPGRADE, 0xFFFFFFFF};
        nv::message q;
        client->requestCmd(cmd, p, q, l, 0);
        advanceFakeTime(0);
        return l->got.empty() ? nv::message() : l->got[0];
    }
    std::string status() { return text(checker->getObject().getString(UpgradeChecker::kStatus, string())); }
    // The status of the last notification the subscriber heard.
    std::string notifiedStatus()
    {
        // Searches from the newest request back, passing over those that carry no objects, so a
        // command reply that came later does not hide the last notification.
        for (size_t i = hooks.requests.size(); i > 0; --i) {
            const vector<nv::bytes>& objs = hooks.requests[i - 1].getMessageArrayRef(kObjs);
            if (!objs.empty())
                return text(nv::message(objs[0].data(), (uint32_t)objs[0].size())
                                .getString(UpgradeChecker::kStatus, string()));
        }
        return std::string();
    }
    // Subscribes and answers the two look-ups.
    void lookUp(const char* latest, const char* changeLog)
    {
        // Subscribing has to come first, since it is what starts the version look-up that the next
        // call answers.
        ask(CMD_SUBSCRIBE);
        checker->onHttpDone(string(latest));
        if (changeLog)
            checker->onHttpDone(string(changeLog));
    }

    RecordingHooks hooks;
    Reference<IHandler> client;
    Reference<FakeHost> host;
    Reference<UpgradeChecker> checker;
};

TEST_F(UpgradeCheckerTest, ANewerVersionShowsItsChangeLogAndIsMarkedNewer)
{
    ask(CMD_SUBSCRIBE);
    EXPECT_EQ("looking up latest version...", status());
    EXPECT_EQ("looking up latest version...", notifiedStatus());
    ASSERT_EQ(1u, host->gets.size());
    EXPECT_EQ("http://upgrade.test/halvenix/ruvelo/LATEST.3", host->gets[0]);
    // Look-ups are received as text; only the program itself goes into a file.
    EXPECT_FALSE(host->intoFiles[0]);

    // The version ends at the first line break, so this reads as 3.43, and that number becomes
    // part of the change log's address.
    checker->onHttpDone(string("3.43\nanything after the first line"));
    EXPECT_EQ("fetching changelog...", status());
    ASSERT_EQ(2u, host->gets.size());
    EXPECT_EQ("http://upgrade.test/halvenix/ruvelo/3.43/CHANGELOG", host->gets[1]);

    checker->onHttpDone(string("* faster tables\n"));
    nv::message object = checker->getObject();
    EXPECT_EQ("There is a new version - 3.43", status());
    EXPECT_EQ("There is a new version - 3.43", notifiedStatus());
    EXPECT_EQ("* faster tables\n", text(object.getString(UpgradeChecker::kChangeLog, string())));
    EXPECT_TRUE(object.getBool(UpgradeChecker::kNewer, false));
    EXPECT_EQ(1u, object.getU32(linkid::key(STD_ID, TAG_U32), 0));
    // Finding a newer version downloads nothing by itself; that takes command 1.
    EXPECT_EQ(0, host->filesMade);
}

TEST_F(UpgradeCheckerTest, TheSameVersionIsNoUpgradeAndCommandOneIsRefused)
{
    // 3.42 counts as the running version here, so the look-up succeeds without marking anything as
    // newer.
    lookUp("3.42\n", "nothing new");
    EXPECT_EQ("There are no new versions", status());
    EXPECT_FALSE(checker->getObject().getBool(UpgradeChecker::kNewer, false));
    nv::message reply = ask(UpgradeChecker::kCmdUpgrade);
    uint32_t code = 0;
    string why;
    EXPECT_TRUE(isError(reply, &code, &why));
    EXPECT_EQ((uint32_t)ERROR_FAILED, code);
    EXPECT_EQ("there is no new version to upgrade to", text(why));
    EXPECT_EQ(0, host->filesMade);
}

TEST_F(UpgradeCheckerTest, AVersionLineEndingInACarriageReturnIsNoVersion)
{
    ask(CMD_SUBSCRIBE);
    // Cutting at the line feed leaves "3.43" with a carriage return behind it, which is not
    // accepted. The status stays, no change log is asked for and the latest version remains 0.
    checker->onHttpDone(string("3.43\r\n"));
    EXPECT_EQ("looking up latest version...", status());
    EXPECT_EQ(1u, host->gets.size());
    EXPECT_EQ(0u, checker->getLatest());
}

TEST_F(UpgradeCheckerTest, CommandOneBeforeTheLookUpEndsStartsTheDownloadOnceNewerIsKnown)
{
    ask(CMD_SUBSCRIBE);
    // The command is accepted and remembered while the look-up is still going on. The file is made
    // once the change log has arrived and 3.50 is known to be newer.
    nv::message reply = ask(UpgradeChecker::kCmdUpgrade);
    EXPECT_FALSE(isError(reply, nullptr, nullptr));
    EXPECT_EQ(0, host->filesMade);
    checker->onHttpDone(string("3.50\n"));
    checker->onHttpDone(string("log"));
    EXPECT_EQ(1, host->filesMade);
    EXPECT_EQ(2, checker->getPhase());
    EXPECT_EQ("Downloading...", status());
    ASSERT_EQ(3u, host->gets.size());
    EXPECT_EQ("http://upgrade.test/halvenix/ruvelo/3.50/ruvelo64.exe", host->gets[2]);
    EXPECT_TRUE(host->intoFiles[2]);
}

TEST_F(UpgradeCheckerTest, ADownloadReportsItsProgressAndItsEnd)
{
    lookUp("3.43\n", "log");
    host->length = 10000;
    EXPECT_FALSE(isError(ask(UpgradeChecker::kCmdUpgrade), nullptr, nullptr));
    // 4096 of 10000 bytes is 40.96 percent, cut down to 40, while the kiB figure is rounded to the
    // nearest: 10000 / 1024 is 9.77 and shows as 10.
    checker->onHttpData(4096);
    EXPECT_EQ("Downloaded 40% (4kiB)", status());
    checker->onHttpData(4096);
    checker->onHttpData(1808);
    EXPECT_EQ("Downloaded 100% (10kiB)", status());
    // A chunk of zero bytes marks the end of the data, not progress.
    checker->onHttpData(0);
    EXPECT_EQ("Downloaded", status());
    // Without a known length there is no percentage. The running total goes on from before: 10600
    // bytes are 10.35 kiB, shown as 10.
    host->length = 0;
    checker->onHttpData(600);
    EXPECT_EQ("Downloaded 10kiB", status());

    checker->onHttpDone(string());
    EXPECT_EQ(1, host->launches);
}

TEST_F(UpgradeCheckerTest, DownloadPercentagesPastFortyTwoMegabytesStayRight)
{
    // Halves round up, so 511 bytes show as 0kiB and 512 as 1kiB; 5000000000 bytes are 4882812.5
    // kiB and show as 4882813.
    struct Case {
        uint64_t received;
        uint32_t length;
        const char* expected;
    } cases[] = {
        {0, 100, "Downloaded 0% (0kiB)"},
        {511, 0, "Downloaded 0kiB"},
        {512, 0, "Downloaded 1kiB"},
        // Past 42,949,673 bytes received x 100 no longer fits in 32 bits.
        {42949673, 85899346, "Downloaded 50% (41943kiB)"},
        {50000000, 100000000, "Downloaded 50% (48828kiB)"},
        {4000000000ull, 4000000000u, "Downloaded 100% (3906250kiB)"},
        // Past 4 GiB the size itself needs more than 32 bits.
        {5000000000ull, 0, "Downloaded 4882813kiB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, text(UpgradeChecker::downloadStatus(c.received, c.length))) << c.received;
}

TEST_F(UpgradeCheckerTest, ABadSignatureSaysTheFileWasCorrupted)
{
    lookUp("3.43\n", "log");
    // The verdict comes from launchDownload, which is called when the transfer ends, so it must be
    // set before onHttpDone.
    host->launchOutcome = UPGRADE_BAD_SIGNATURE;
    ask(UpgradeChecker::kCmdUpgrade);
    checker->onHttpData(0);
    checker->onHttpDone(string());
    EXPECT_EQ("ERROR: Upgrade file was corrupted", status());
    EXPECT_EQ("ERROR: Upgrade file was corrupted", notifiedStatus());

    // A file that passed but could not be started changes no status.
    host->launchOutcome = UPGRADE_NOT_STARTED;
    // The newer version is still known after the failure, so the command starts another download
    // without a new look-up, and "Downloading..." replaces the error.
    ask(UpgradeChecker::kCmdUpgrade);
    checker->onHttpDone(string());
    EXPECT_EQ("Downloading...", status());
    EXPECT_EQ(2, host->launches);
}

TEST_F(UpgradeCheckerTest, FailuresBecomeTheStatusAndTheLastSubscriberStopsTheTransfer)
{
    ask(CMD_SUBSCRIBE);
    // The number decides: with 0 the text is passing progress and is ignored, with -1 it is a
    // failure and becomes the status.
    checker->onHttpProgress(string("connecting..."), 0);
    EXPECT_EQ("looking up latest version...", status());
    checker->onHttpProgress(string("failed: could not resolve server name"), -1);
    EXPECT_EQ("failed: could not resolve server name", status());
    // Earlier steps may have closed the transfer as well, so only the difference is checked.
    int before = host->closes;
    ask(CMD_UNSUBSCRIBE);
    EXPECT_EQ(before + 1, host->closes);

    // A new first subscriber starts over.
    ask(CMD_SUBSCRIBE);
    EXPECT_EQ("looking up latest version...", status());
    // Two requests in all, one look-up for each subscription: the failed one never went on to a
    // change log.
    EXPECT_EQ(2u, host->gets.size());
}

TEST_F(UpgradeCheckerTest, AFailedOrAbandonedDownloadDiscardsItsFile)
{
    lookUp("3.43\n", "log");
    // A failure with no download under way must not discard anything, and it does not take back
    // the newer version already found.
    checker->onHttpProgress(string("failed: could not connect to server"), -1);
    EXPECT_EQ(0, host->discards) << "no download yet";
    ask(UpgradeChecker::kCmdUpgrade);
    checker->onHttpData(4096);
    checker->onHttpProgress(string("failed: couldn't write file to disk"), -1);
    EXPECT_EQ("failed: couldn't write file to disk", status());
    EXPECT_EQ(1, host->discards);
    ask(UpgradeChecker::kCmdUpgrade);
    // The last subscriber leaving abandons the running download, which discards its file just as
    // the write failure above did.
    ask(CMD_UNSUBSCRIBE);
    EXPECT_EQ(2, host->discards);
}

TEST_F(UpgradeCheckerTest, ADownloadFileThatCannotBeMadeAndOtherCommandsAreRefused)
{
    lookUp("3.43\n", "log");
    // The file is made before the command is answered, so this failure reaches the client in the
    // reply itself.
    host->canCreate = false;
    nv::message reply = ask(UpgradeChecker::kCmdUpgrade);
    uint32_t code = 0;
    string why;
    EXPECT_TRUE(isError(reply, &code, &why));
    EXPECT_EQ((uint32_t)ERROR_FAILED, code);
    EXPECT_EQ("could not write new version on disk", text(why));

    reply = ask(7);
    // Cleared so that the text of the previous refusal cannot be taken for this one's; an unknown
    // command is refused with a code and no text.
    why = string();
    EXPECT_TRUE(isError(reply, &code, &why));
    EXPECT_EQ((uint32_t)ERROR_NOTIMP, code);
    EXPECT_EQ(0u, why.length());
}

}  // namespace
