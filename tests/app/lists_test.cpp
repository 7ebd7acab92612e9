// The group and session lists: local object servers that the connect window reads
// through the same protocol as router lists.
#include <stdio.h>

#include <algorithm>
#include <string>

#include "app/local_lists.h"
#include "app/start_ids.h"
#include "tests/link/link_fixture.h"

#ifdef _WIN32
#include <direct.h>
#define makeFolder(p) _mkdir(p)
#else
#include <sys/stat.h>
#define makeFolder(p) mkdir(p, 0700)
#endif

using namespace linkid;

namespace {

const uint32_t kObjs = linkid::key(STD_OBJS, TAG_MESSAGE_ARRAY);

// Each element of the array is itself a packed message, so it is unpacked before its name is read.
// The order of the reply is kept, and an object without a name gives an empty string.
std::vector<std::string> names(const nv::message& reply)
{
    std::vector<std::string> out;
    const vector<nv::bytes>& objs = reply.getMessageArrayRef(kObjs);
    for (size_t i = 0; i < objs.size(); ++i) {
        string n = nv::message(objs[i].data(), (uint32_t)objs[i].size()).getString(objectNameKey(), string());
        out.push_back(std::string(n.c_str(), n.length()));
    }
    return out;
}

class ListsTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        client = createHandler(&hooks, 0xFFFFFFFF);
    }
    void TearDown() override
    {
        // Released before the base fixture is taken down, the reverse of the order in SetUp.
        client = nullptr;
        LinkTest::TearDown();
    }
    // Sends one command to the path {0, id}, which 0xFFFFFFFF ends, and returns the first reply
    // recorded once the fake clock has been stepped by zero. With no reply the result is an empty
    // message.
    nv::message ask(uint32_t id, uint32_t cmd)
    {
        Reference<RecordingListener> l(new RecordingListener);
        const uint32_t p[] = {0, id, 0xFFFFFFFF};
        nv::message q;
        client->requestCmd(cmd, p, q, l, 0);
        advanceFakeTime(0);
        return l->got.empty() ? nv::message() : l->got[0];
    }
    RecordingHooks hooks;
    Reference<IHandler> client;
};

TEST_F(ListsTest, GroupsComeAndGoWithTheirUses)
{
    Reference<GroupList> groups(new GroupList);
    uint32_t lab = groups->acquire(string(), string("lab"));
    EXPECT_EQ(lab, groups->acquire(string(), string("lab")));
    EXPECT_EQ(2u, groups->useCount(string("lab")));
    // The empty old name was never listed: releasing it changes nothing.
    EXPECT_EQ(1u, groups->objectCount());
    // Moving from a name to the same name creates nothing: "x" is not listed, so there is no id to
    // return. For the listed "lab" the next call gives its id and adds no use, so the count stays
    // at 2.
    EXPECT_EQ(0xFFFFFFFFu, groups->acquire(string("x"), string("x")));
    EXPECT_EQ(lab, groups->acquire(string("lab"), string("lab")));

    std::vector<std::string> listed = names(ask(LOCAL_GROUP_LIST, CMD_GETALL));
    EXPECT_EQ((std::vector<std::string>{"lab"}), listed);
    // An empty name that is not listed is a group like any other.
    uint32_t none = groups->acquire(string("x"), string());
    EXPECT_EQ(1u, groups->useCount(string()));
    EXPECT_EQ((std::vector<std::string>{"lab", ""}), names(ask(LOCAL_GROUP_LIST, CMD_GETALL)));
    groups->release(string());
    EXPECT_FALSE(groups->findObject(none));

    // Two entries of one group: one moves, the group stays; both move, it goes.
    uint32_t core = groups->acquire(string("lab"), string("core"));
    // The first move takes "lab" from 2 uses to 1 and gives "core" 1; the second takes "lab" to 0,
    // which removes it, and "core" to 2.
    EXPECT_NE(lab, core);
    EXPECT_TRUE(groups->findObject(lab));
    EXPECT_EQ(core, groups->acquire(string("lab"), string("core")));
    EXPECT_FALSE(groups->findObject(lab));
    EXPECT_EQ(0u, groups->useCount(string("lab")));
    EXPECT_EQ(2u, groups->useCount(string("core")));

    // Nothing but listing and subscribing.
    nv::message refused = ask(LOCAL_GROUP_LIST, CMD_ADDOBJ);
    uint32_t code = 0;
    EXPECT_TRUE(isError(refused, &code, nullptr));
    EXPECT_EQ((uint32_t)ERROR_NOTIMP, code);
}

TEST_F(ListsTest, SessionsAreTheFolderFilesThenNoneAndOwn)
{
    Reference<SessionList> sessions(new SessionList);
    sessions->rescan(string("no-such-folder-here"));
    EXPECT_EQ((std::vector<std::string>{"<none>", "<own>"}), names(ask(LOCAL_SESSION_LIST, CMD_GETALL)));

    const char* folder = "ruvelo_sessions_test";
    // The result is not checked: only the files are removed at the end, so the folder may already
    // be there from an earlier run.
    makeFolder(folder);
    // The ending matches in either case and is cut off, and % becomes a colon: "a%b.vor" is listed
    // as "a:b", "lab.VOR" as "lab" and ".vor" as an empty name. "settings.cfg.vor" and "notes.txt"
    // are left out.
    const char* files[] = {"a%b.vor", "lab.VOR", "settings.cfg.vor", "notes.txt", ".vor"};
    for (const char* f : files) {
        std::string p = std::string(folder) + "/" + f;
        FILE* out = fopen(p.c_str(), "w");
        ASSERT_NE(nullptr, out) << p;
        fclose(out);
    }
    sessions->rescan(string(folder));
    std::vector<std::string> listed = names(ask(LOCAL_SESSION_LIST, CMD_GETALL));
    // The last two entries are the fixed ones; the rest are sorted so that the check does not
    // depend on the order in which the folder is read.
    std::vector<std::string> files2(listed.begin(), listed.end() - 2);
    std::sort(files2.begin(), files2.end());
    EXPECT_EQ((std::vector<std::string>{"", "a:b", "lab"}), files2);
    EXPECT_EQ("<none>", listed[listed.size() - 2]);
    EXPECT_EQ("<own>", listed.back());
    // A rescan lists the folder anew instead of adding to what was there.
    sessions->rescan(string(folder));
    // Three files and the two fixed entries.
    EXPECT_EQ(5u, sessions->objectCount());
    for (const char* f : files)
        remove((std::string(folder) + "/" + f).c_str());
}

}  // namespace
