// The file-transfer tool against the test router over a real logged-in session, under
// Wine: a folder tree dropped through the paste hooks arrives on the router byte for
// byte and comes back the same through a download into a chosen folder; chunks are
// counted at the router; names the router makes up never write outside the folder; a
// failed or cancelled download leaves no file and closes the router's; the progress
// box shows only once the transfer's clock passes 300 ms.
#include <stdio.h>

#include <string>
#include <vector>

#include "api/container/object_map.h"
#include "app/error_display.h"
#include "app/files/file_transfer.h"
#include "app/files/files_tool.h"
#include "app/files/transfer_logic.h"
#include "tests/gen/type_loader.h"
#include "tests/link/peer_link.h"
#include "vuz/msgbox/message_box.h"
#include "vuz/ole/data_object.h"

namespace {

std::vector<std::pair<std::string, std::string>> shownErrors;

IMessageBox* recordError(string const& title, string const& text)
{
    shownErrors.push_back({std::string(title.c_str(), title.length()), std::string(text.c_str(), text.length())});
    return nullptr;
}

// The transfers' clock, stepped by the test: time stands still and the progress
// timer fires only when the test says so.
class StepClock : public ITransferClock {
public:
    uint64_t now() override { return ms; }
    void arm(unsigned delay, EventListener* l) override
    {
        armedFor = delay;
        armed = l;
    }
    void disarm(EventListener* l) override
    {
        if (armed.get() == l)
            armed = nullptr;
    }
    void fire()
    {
        Reference<EventListener> l(armed);
        armed = nullptr;
        if (l)
            l->onEvent(nullptr);
    }
    uint64_t ms = 5000;
    unsigned armedFor = 0;
    Reference<EventListener> armed;
};

std::string tempRoot()
{
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    static int serial = 0;
    // A folder of its own: a process id may come again, and a failed run leaves its tree.
    for (;;) {
        std::string root = std::string(dir) + "rvfiles_" + std::to_string(GetCurrentProcessId()) + "_" +
                           std::to_string(GetTickCount()) + "_" + std::to_string(serial++);
        if (CreateDirectoryA(root.c_str(), nullptr))
            return root;
    }
}

void removeTree(const std::string& folder)
{
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::string n = fd.cFileName;
            if (n == "." || n == "..")
                continue;
            std::string p = folder + "\\" + n;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                removeTree(p);
            else
                DeleteFileA(p.c_str());
        } while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    RemoveDirectoryA(folder.c_str());
}

std::string pattern(size_t n, unsigned seed)
{
    std::string s(n, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        s[i] = (char)(x >> 16);
    }
    return s;
}

bool writeFile(const std::string& path, const std::string& data)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
    return fclose(f) == 0 && ok;
}

bool readWhole(const std::string& path, std::string* out)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    out->clear();
    char b[65536];
    size_t n;
    while ((n = fread(b, 1, sizeof b, f)) > 0)
        out->append(b, n);
    fclose(f);
    return true;
}

bool exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Every file and folder below a folder, as paths relative to it.
void listTree(const std::string& folder, const std::string& rel, std::vector<std::string>* out)
{
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        std::string n = fd.cFileName;
        if (n == "." || n == "..")
            continue;
        out->push_back(rel + n);
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            listTree(folder + "\\" + n, rel + n + "\\", out);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
}

std::string unquoted(const std::string& json)
{
    if (json.size() >= 2 && json[0] == '"')
        return json.substr(1, json.size() - 2);
    return json;
}


class FilesE2E : public LinkE2E {
protected:
    void SetUp() override
    {
        LinkE2E::SetUp();
        ASSERT_NO_FATAL_FAILURE(loginAsAdmin());
        ASSERT_TRUE(peer.ok("{\"cmd\":\"file_rows\",\"rows\":[]}"));
        std::string text;
        ASSERT_TRUE(readFile(FILES_FIXTURE, text));
        loadTypes(types, text.data(), text.size());
        ASSERT_TRUE(types.parsed);
        ASSERT_EQ(1u, types.maps.size());
        types.maps[0]->init(nullptr);
        types.maps[0]->start();
        map = types.maps[0]->getObjectMap();
        ASSERT_TRUE(map);
        ASSERT_EQ(map.get(), routerFileList());
        map->activate(true);
        clock = new StepClock;
        setTransferClock(clock);
        shownErrors.clear();
        setErrorBoxMaker(recordError);
        root = tempRoot();
    }
    void TearDown() override
    {
        setErrorBoxMaker(nullptr);
        setTransferClock(nullptr);
        if (map)
            map->close();
        map = nullptr;
        for (auto& t : types.types)
            t->stop();
        if (!root.empty())
            removeTree(root);
        LinkE2E::TearDown();
    }

    // The id of the row whose "File Name" is that, 0 when none.
    uint32_t rowId(const std::string& name)
    {
        std::string reply;
        if (!peer.ok("{\"cmd\":\"table_rows\",\"path\":[72]}", &reply))
            return 0;
        std::string key = "\"string:0x1\": \"" + name + "\"";
        size_t at = reply.find(key);
        if (at == std::string::npos)
            return 0;
        size_t id = reply.rfind("\"u32:STD_ID\": ", at);
        return id == std::string::npos ? 0 : (uint32_t)atoi(reply.c_str() + id + 14);
    }

    // Runs the download to its end.
    bool runToEnd(FileTransfer* t) { return pumpUntil([&] { return !t->isRunning(); }, 60000); }

    // How many events of that kind the peer recorded.
    int eventCount(const char* kind)
    {
        std::string reply;
        if (!peer.ok(std::string("{\"cmd\":\"events\",\"event\":\"") + kind + "\"}", &reply))
            return -1;
        int n = 0;
        for (size_t at = 0; (at = reply.find("\"seq\"", at)) != std::string::npos; ++at)
            ++n;
        return n;
    }

    std::string peerFile(const std::string& name, std::string* md5)
    {
        std::string reply;
        EXPECT_TRUE(peer.ok("{\"cmd\":\"file_get\",\"name\":\"" + name + "\"}", &reply));
        *md5 = unquoted(PeerControl::member(reply, "md5"));
        return PeerControl::member(reply, "size");
    }

    LoadedTypes types;
    Reference<ObjectMap> map;
    Reference<StepClock> clock;
    std::string root;
};


TEST_F(FilesE2E, AFolderTreeDroppedThroughThePasteHooksComesBackByteForByte)
{
    std::string src = root + "\\top";
    ASSERT_TRUE(CreateDirectoryA(src.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((src + "\\sub").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((src + "\\empty").c_str(), nullptr));
    struct F {
        const char* rel;
        size_t size;
    } files[] = {{"big.bin", 200001}, {"one.bin", 32168}, {"zero.bin", 0}, {"sub\\note.txt", 777}};
    for (unsigned i = 0; i < 4; ++i)
        ASSERT_TRUE(writeFile(src + "\\" + files[i].rel, pattern(files[i].size, i + 1)));

    // Dropped from outside onto the main window's target (no table: the top folder).
    Reference<FilesDropTarget> target(new FilesDropTarget(nullptr));
    IDataObject* data = createDataObject(nullptr);
    vector<string> paths;
    paths.push_back(string(src.c_str()));
    nv::bytes block = fileDropBlock(paths);
    ASSERT_TRUE(setData(data, CF_HDROP, block.data(), block.size()));
    EXPECT_EQ(1, target->accept(nullptr, data, Point(5, 5)));
    ASSERT_TRUE(target->drop(nullptr, data, Point(5, 5)));
    data->Release();

    // The rows arrive in the file list as the router stores the files; the upload is
    // over when its clock is let go (a row comes with a file's first piece, not its last).
    ASSERT_TRUE(pumpUntil([&] { return map->size() == 7 && !clock->armed; }, 30000)) << map->size();
    std::string reply;
    ASSERT_TRUE(peer.ok("{\"cmd\":\"file_tree\"}", &reply));
    EXPECT_NE(std::string::npos, reply.find("\"folders\": [\"top\", \"top/empty\", \"top/sub\"]")) << reply;
    for (unsigned i = 0; i < 4; ++i) {
        std::string rel = files[i].rel;
        std::string name = "top/" + (rel == "sub\\note.txt" ? std::string("sub/note.txt") : rel);
        std::string md5;
        EXPECT_EQ(std::to_string(files[i].size), peerFile(name, &md5)) << name;
    }
    // No box: the progress clock never reached 300 ms; the upload asked for exactly that.
    EXPECT_EQ(kProgressDelayMs, clock->armedFor);
    EXPECT_FALSE(clock->armed);
    EXPECT_TRUE(shownErrors.empty());

    // Back into a chosen folder: the whole tree, byte for byte.
    std::string dest = root + "\\dest";
    ASSERT_TRUE(CreateDirectoryA(dest.c_str(), nullptr));
    vector<uint32_t> ids;
    ids.push_back(rowId("top"));
    ASSERT_NE(0u, ids[0]);
    Reference<FileDownload> d(new FileDownload);
    d->addObjects(map, ids, nullptr, string(dest.c_str()));
    EXPECT_EQ(4u, d->fileCount());
    d->start();
    ASSERT_TRUE(runToEnd(d));
    EXPECT_TRUE(d->succeeded());
    EXPECT_EQ(4u, d->filesCompleted());
    for (unsigned i = 0; i < 4; ++i) {
        std::string got;
        ASSERT_TRUE(readWhole(dest + "\\top\\" + files[i].rel, &got)) << files[i].rel;
        EXPECT_TRUE(got == pattern(files[i].size, i + 1)) << files[i].rel;
    }
    EXPECT_TRUE(exists(dest + "\\top\\empty"));
    std::vector<std::string> tree;
    listTree(dest, "", &tree);
    EXPECT_EQ(7u, tree.size());
    EXPECT_TRUE(shownErrors.empty());
}

TEST_F(FilesE2E, OneChunkForExactly32168BytesAndTwoForOneMore)
{
    ASSERT_TRUE(writeFile(root + "\\exact.bin", pattern(kTransferChunk, 7)));
    ASSERT_TRUE(writeFile(root + "\\more.bin", pattern(kTransferChunk + 1, 8)));
    struct Case {
        const char* name;
        int writes;
    } cases[] = {{"exact.bin", 1}, {"more.bin", 2}};
    for (const Case& c : cases) {
        int before = eventCount("file_write");
        Reference<FileUpload> up(new FileUpload);
        vector<string> paths;
        paths.push_back(string((root + "\\" + c.name).c_str()));
        ASSERT_TRUE(up->addFiles(string("in/"), paths));
        up->start();
        ASSERT_TRUE(runToEnd(up));
        EXPECT_EQ(c.writes, eventCount("file_write") - before) << c.name;
        std::string md5;
        EXPECT_EQ(std::to_string(c.writes == 1 ? kTransferChunk : kTransferChunk + 1),
                  peerFile(std::string("in/") + c.name, &md5));
    }
    // The last write of each is the one flagged last.
    std::string reply;
    ASSERT_TRUE(peer.ok("{\"cmd\":\"events\",\"event\":\"file_write\"}", &reply));
    size_t lasts = 0;
    for (size_t at = 0; (at = reply.find("\"last\": true", at)) != std::string::npos; ++at)
        ++lasts;
    EXPECT_EQ(2u, lasts) << reply;
    EXPECT_NE(std::string::npos, reply.find("\"length\": 32168")) << reply;
    EXPECT_NE(std::string::npos, reply.find("\"length\": 1,")) << reply;
}

TEST_F(FilesE2E, ARefusedWriteShowsTheErrorAndClosesTheRoutersFile)
{
    ASSERT_TRUE(writeFile(root + "\\first.bin", pattern(100000, 3)));
    ASSERT_TRUE(writeFile(root + "\\second.bin", pattern(10, 4)));
    // The router takes the first chunk, then refuses the second.
    std::string reply;
    ASSERT_TRUE(peer.ok("{\"cmd\":\"register\",\"path\":[2,2],\"cmd_value\":2,\"answers\":[{},"
                        "{\"error\":\"ERROR_FAILED\",\"errstr\":\"disk full\"}]}",
                        &reply))
        << reply;
    std::string id = PeerControl::member(reply, "id");
    Reference<FileUpload> up(new FileUpload);
    vector<string> paths;
    paths.push_back(string((root + "\\first.bin").c_str()));
    ASSERT_TRUE(up->addFiles(string(), paths));
    up->start();
    ASSERT_TRUE(pumpUntil([&] { return eventCount("file_close") == 1; }));
    ASSERT_TRUE(peer.ok("{\"cmd\":\"unregister\",\"id\":" + id + "}"));
    ASSERT_TRUE(runToEnd(up));
    EXPECT_EQ(1u, up->failures());
    ASSERT_EQ(1u, shownErrors.size());
    EXPECT_NE(std::string::npos, shownErrors[0].second.find("Could not upload file")) << shownErrors[0].second;
    EXPECT_NE(std::string::npos, shownErrors[0].second.find("disk full")) << shownErrors[0].second;
    std::string md5;
    EXPECT_EQ("", peerFile("first.bin", &md5));  // never stored
}

TEST_F(FilesE2E, HostileNamesFromTheRouterWriteNothingOutsideTheFolder)
{
    // Names without a slash are their own basename at the router.
    const char* hostile[] = {"..\\\\..\\\\x.bat", "C:\\\\evil.txt", "..", ".", "CON", "nul.txt", "a:b",
                             "trail.", "trail ", "tab\\there", "q?.txt"};
    std::string rows = "{\"name\":\"good.txt\",\"hex\":\"6f6b\"}";
    for (const char* h : hostile)
        rows += std::string(",{\"name\":\"") + h + "\",\"hex\":\"6576696c\"}";
    ASSERT_TRUE(peer.ok("{\"cmd\":\"file_rows\",\"rows\":[" + rows + "]}"));
    const unsigned n = sizeof hostile / sizeof hostile[0];
    ASSERT_TRUE(pumpUntil([&] { return map->size() == n + 1; }, 20000)) << map->size();

    std::string dest = root + "\\inner\\dest";
    CreateDirectoryA((root + "\\inner").c_str(), nullptr);
    ASSERT_TRUE(CreateDirectoryA(dest.c_str(), nullptr));
    vector<unsigned int> all;
    map->listIDs(all);
    vector<uint32_t> ids;
    for (uint32_t i = 0; i < all.size(); ++i)
        ids.push_back(all[i]);
    Reference<FileDownload> d(new FileDownload);
    d->addObjects(map, ids, nullptr, string(dest.c_str()));
    EXPECT_EQ(1u, d->fileCount());
    EXPECT_EQ(n, d->failures());
    // The user is told, once, which of the router's files were skipped.
    ASSERT_EQ(1u, shownErrors.size());
    const std::string& told = shownErrors[0].second;
    EXPECT_NE(std::string::npos, told.find("skipped")) << told;
    for (const char* name : {"\nCON", "\nq?.txt", "\nnul.txt", "\ntrail."})
        EXPECT_NE(std::string::npos, told.find(name)) << name << " in " << told;
    d->start();
    ASSERT_TRUE(runToEnd(d));
    EXPECT_EQ(1u, d->filesCompleted());
    std::vector<std::string> tree;
    listTree(root, "", &tree);
    std::vector<std::string> want = {"inner", "inner\\dest", "inner\\dest\\good.txt"};
    EXPECT_EQ(want, tree);
    EXPECT_FALSE(exists("C:\\evil.txt"));

    // A drag out refuses them as well: only the good name reaches the drop block.
    Reference<FileDownload> drag(new FileDownload);
    vector<string> top;
    drag->addObjects(map, ids, &top, string());
    ASSERT_EQ(1u, top.size());
    std::string t(top[0].c_str());
    EXPECT_EQ("good.txt", t.substr(t.rfind('\\') + 1));
    std::string tempFolder(drag->folder().c_str());
    drag->deleteLocalFiles();
    EXPECT_FALSE(exists(tempFolder));
}

TEST_F(FilesE2E, AFailedReadShowsTheErrorDeletesTheFileAndClosesTheRouters)
{
    ASSERT_TRUE(peer.ok("{\"cmd\":\"file_rows\",\"rows\":[{\"name\":\"broken.bin\",\"size\":100000},"
                        "{\"name\":\"fine.bin\",\"size\":10}]}"));
    ASSERT_TRUE(pumpUntil([&] { return map->size() == 2; }));
    std::string reply;
    ASSERT_TRUE(peer.ok("{\"cmd\":\"register\",\"path\":[2,2],\"cmd_value\":4,\"error\":\"ERROR_FAILED\","
                        "\"errstr\":\"disk gone\"}",
                        &reply))
        << reply;
    std::string dest = root + "\\d";
    ASSERT_TRUE(CreateDirectoryA(dest.c_str(), nullptr));
    // The user's own file of that name outlives the failed download.
    ASSERT_TRUE(writeFile(dest + "\\broken.bin", "the user's own"));
    vector<uint32_t> ids;
    ids.push_back(rowId("broken.bin"));
    Reference<FileDownload> d(new FileDownload);
    d->addObjects(map, ids, nullptr, string(dest.c_str()));
    d->start();
    ASSERT_TRUE(runToEnd(d));
    EXPECT_FALSE(d->succeeded());
    EXPECT_EQ(0u, d->filesCompleted());
    std::string kept;
    EXPECT_TRUE(readWhole(dest + "\\broken.bin", &kept));
    EXPECT_EQ("the user's own", kept);
    // Nothing else was left beside it.
    std::vector<std::string> tree;
    listTree(dest, "", &tree);
    EXPECT_EQ(std::vector<std::string>{"broken.bin"}, tree);
    ASSERT_EQ(1u, shownErrors.size());
    EXPECT_NE(std::string::npos, shownErrors[0].second.find("Could not download file")) << shownErrors[0].second;
    // The router's file was closed by its id.
    ASSERT_TRUE(peer.ok("{\"cmd\":\"wait\",\"event\":\"file_close\",\"timeout_ms\":3000}", &reply)) << reply;
    EXPECT_NE(std::string::npos, reply.find("\"known\": true")) << reply;
}

TEST_F(FilesE2E, TheProgressBoxWaitsFor300msAndItsCancelClosesTheRoutersFile)
{
    ASSERT_TRUE(peer.ok("{\"cmd\":\"file_rows\",\"rows\":[{\"name\":\"slow.bin\",\"size\":300000}]}"));
    ASSERT_TRUE(pumpUntil([&] { return map->size() == 1; }));
    ASSERT_TRUE(peer.ok("{\"cmd\":\"fault\",\"name\":\"file_read_hold\"}"));
    std::string dest = root + "\\p";
    ASSERT_TRUE(CreateDirectoryA(dest.c_str(), nullptr));
    vector<uint32_t> ids;
    ids.push_back(rowId("slow.bin"));
    Reference<FileDownload> d(new FileDownload);
    d->addObjects(map, ids, nullptr, string(dest.c_str()));
    d->start();
    EXPECT_EQ(kProgressDelayMs, clock->armedFor);
    std::string reply;
    // The open's answer must be taken in before the read goes: the loop runs meanwhile.
    ASSERT_TRUE(pumpUntil([&] { return eventCount("file_read_held") == 1; }));
    pumpFor(50);
    // The clock has not reached 300 ms: no box, however long the transfer waits.
    EXPECT_EQ(nullptr, d->progressBox());
    clock->ms += kProgressDelayMs;
    clock->fire();
    IMessageBox* box = d->progressBox();
    ASSERT_NE(nullptr, box);
    std::string text(box->getMessage().c_str());
    EXPECT_EQ(0u, text.find("Downloading slow.bin (")) << text;
    // The bytes go to a temporary file beside the target until the file is whole.
    std::vector<std::string> tree;
    listTree(dest, "", &tree);
    ASSERT_EQ(1u, tree.size());
    EXPECT_NE("slow.bin", tree[0]);
    box->pressButton(BOX_CANCEL);
    EXPECT_FALSE(d->isRunning());
    EXPECT_EQ(nullptr, d->progressBox());
    tree.clear();
    listTree(dest, "", &tree);
    EXPECT_TRUE(tree.empty());
    ASSERT_TRUE(peer.ok("{\"cmd\":\"wait\",\"event\":\"file_close\",\"timeout_ms\":3000}", &reply)) << reply;
    EXPECT_NE(std::string::npos, reply.find("\"known\": true")) << reply;
    // The held answer arriving late changes nothing.
    ASSERT_TRUE(peer.ok("{\"cmd\":\"file_release\"}"));
    pumpFor(100);
    EXPECT_FALSE(exists(dest + "\\slow.bin"));
    EXPECT_TRUE(shownErrors.empty());
}

}  // namespace
