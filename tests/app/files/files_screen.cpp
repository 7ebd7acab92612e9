// The file-transfer tool on a Files table window against the test router, on the test
// display under Wine: the selected rows dragged out land in a temporary folder as the
// drag waits and are gone once the drag is over; a failed file fails the drag; a drop
// uploads into the folder under the point; rows dropped on a folder move into it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/container/object_map.h"
#include "api/tablepane/table_window.h"
#include "app/error_display.h"
#include "app/files/file_entries.h"
#include "app/files/file_transfer.h"
#include "app/files/transfer_logic.h"
#include "app/files/files_tool.h"
#include "gen/type/cmap.h"
#include "gen/windows/map_windows.h"
#include "tests/gen/type_loader.h"
#include "tests/link/peer_area.h"
#include "vuz/ole/data_object.h"
#include "vuz/table/table.h"
#include "vuz/toolbar/toolbar.h"

#include <shellapi.h>

namespace {

IMessageBox* quietError(string const&, string const&)
{
    return nullptr;
}

std::vector<std::string> dropPaths(IDataObject* data)
{
    std::vector<std::string> out;
    STGMEDIUM m;
    if (!getData(data, CF_HDROP, &m))
        return out;
    HDROP drop = (HDROP)m.hGlobal;
    UINT n = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < n; ++i) {
        char p[MAX_PATH + 1];
        DragQueryFileA(drop, i, p, sizeof p);
        out.push_back(p);
    }
    ReleaseStgMedium(&m);
    return out;
}

std::string contentOf(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return "<none>";
    std::string s;
    char b[4096];
    size_t n;
    while ((n = fread(b, 1, sizeof b, f)) > 0)
        s.append(b, n);
    fclose(f);
    return s;
}

bool exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class FilesScreen : public PeerAreaE2E {
protected:
    void SetUp() override
    {
        PeerAreaE2E::SetUp();
        if (HasFatalFailure())
            return;
        installMapWindows();
        setErrorBoxMaker(quietError);
        // A folder with a file in it, and a file at the top.
        ASSERT_TRUE(peer.ok("{\"cmd\":\"file_rows\",\"rows\":[{\"name\":\"docs\",\"folder\":true},"
                            "{\"name\":\"docs/a.txt\",\"hex\":\"616263\"},{\"name\":\"b.bin\",\"size\":70000}]}"));
        std::string text;
        ASSERT_TRUE(readFile(FILES_FIXTURE, text));
        loadTypes(types, text.data(), text.size());
        ASSERT_EQ(1u, types.maps.size());
        types.maps[0]->init(nullptr);
        types.maps[0]->start();
        map = types.maps[0]->getObjectMap();
        ASSERT_TRUE(map);
        IWindow* window = types.maps[0]->makeWindow(false);
        ASSERT_TRUE(window);
        pane = tablePaneOf(window);
        ASSERT_TRUE(pane);
        attachFilesTool(pane);
        area->add(window);
        window->setBounds(nullptr, Rect(Point(10, 10), Point(660, 440)), 0);
        window->setVisible(true);
        area->activate(window);
        table = dynamic_cast<::TableWindow*>(pane->getTable());
        ASSERT_TRUE(table);
        ASSERT_TRUE(pumpUntil([&] { return table->model().rowCount() == 3; }));
    }
    void TearDown() override
    {
        closeArea();
        setErrorBoxMaker(nullptr);
        if (map)
            map->close();
        map = nullptr;
        for (auto& t : types.types)
            t->stop();
        PeerAreaE2E::TearDown();
    }

    uint32_t idOf(const char* name)
    {
        vector<unsigned int> ids;
        map->listIDs(ids);
        FileEntryReaderHolder r;
        for (uint32_t i = 0; i < ids.size(); ++i) {
            IObject* o = map->findObject(ids[i]);
            if (o && std::string(r.name(o).c_str()) == name)
                return ids[i];
        }
        return 0;
    }
    // Near the top of the row that shows the object, in the table's client coordinates
    // (the drop's second look-up reads 8 pixels lower).
    Point pointOf(uint32_t id)
    {
        TableModel& m = table->model();
        for (uint32_t r = 0; r < m.rowCount(); r++) {
            IObject* o = dynamic_cast<IObject*>(m.rowObject(r));
            if (o && o->getID() == id)
                return Point(table->columnLeft(1) + 4, table->dataTop() + (int32_t)r * m.rowHeight() + 2);
        }
        return Point(-1, -1);
    }
    struct FileEntryReaderHolder {
        string name(IObject* o)
        {
            FileEntry e;
            reader.read(o, &e);
            return e.fileName;
        }
        FileEntryReader reader;
    };

    LoadedTypes types;
    Reference<ObjectMap> map;
    ITablePane* pane = nullptr;
    ::TableWindow* table = nullptr;
};

}  // namespace

TEST_F(FilesScreen, RowsDraggedOutArriveInATemporaryFolderAndGoWhenTheDragIsOver)
{
    table->selectAll();
    Reference<FilesDragSource> source(new FilesDragSource(table));
    IDataObject* data = createDataObject(source);
    ASSERT_TRUE(source->fill(nullptr, data));
    std::vector<std::string> paths = dropPaths(data);
    ASSERT_EQ(2u, paths.size());  // the folder and the top file; a.txt comes with its folder
    std::string folder = paths[0].substr(0, paths[0].rfind('\\'));
    // Made at once, empty, for the desktop to see while the drag runs.
    for (const std::string& p : paths)
        EXPECT_TRUE(exists(p)) << p;
    // A second drag while this one's download is held is refused.
    IDataObject* second = createDataObject(source);
    EXPECT_FALSE(source->fill(nullptr, second));
    second->Release();

    // The drop landed outside the program: the download runs inside the drag's wait.
    EXPECT_TRUE(source->copied(data));
    EXPECT_EQ("abc", contentOf(folder + "\\docs\\a.txt"));
    EXPECT_EQ(70000u, contentOf(folder + "\\b.bin").size());
    // The drag is over: every file and folder of it is gone.
    source->released();
    EXPECT_FALSE(exists(folder + "\\docs\\a.txt"));
    EXPECT_FALSE(exists(folder + "\\b.bin"));
    EXPECT_FALSE(exists(folder));
    data->Release();
}

TEST_F(FilesScreen, AFailedFileFailsTheDragAndLeavesNothing)
{
    ASSERT_TRUE(peer.ok("{\"cmd\":\"register\",\"path\":[2,2],\"cmd_value\":3,\"error\":\"ERROR_FAILED\"}"));
    table->selectAll();
    Reference<FilesDragSource> source(new FilesDragSource(table));
    IDataObject* data = createDataObject(source);
    ASSERT_TRUE(source->fill(nullptr, data));
    std::vector<std::string> paths = dropPaths(data);
    ASSERT_FALSE(paths.empty());
    std::string folder = paths[0].substr(0, paths[0].rfind('\\'));
    EXPECT_FALSE(source->copied(data));
    // No empty or partial file stands for the router's.
    EXPECT_FALSE(exists(folder + "\\b.bin"));
    source->released();
    EXPECT_FALSE(exists(folder));
    data->Release();
}

TEST_F(FilesScreen, ADropUploadsIntoTheFolderUnderThePointAndRowsDroppedOnAFolderMoveIntoIt)
{
    uint32_t docs = idOf("docs"), a = idOf("docs/a.txt"), b = idOf("b.bin");
    ASSERT_TRUE(docs && a && b);
    Reference<FilesDropTarget> target(new FilesDropTarget(table));
    // On the folder, on a file inside it, below the rows.
    EXPECT_EQ("docs/", std::string(target->prefixAt(pointOf(docs)).c_str()));
    EXPECT_EQ("docs/", std::string(target->prefixAt(pointOf(a)).c_str()));
    EXPECT_EQ("", std::string(target->prefixAt(pointOf(b)).c_str()));
    EXPECT_EQ("", std::string(target->prefixAt(Point(40, 400)).c_str()));

    // A local file dropped on the folder row goes into that folder.
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    std::string local = std::string(dir) + "rvdrop_" + std::to_string(GetCurrentProcessId()) + ".txt";
    FILE* f = fopen(local.c_str(), "wb");
    fputs("dropped", f);
    fclose(f);
    IDataObject* data = createDataObject(nullptr);
    vector<string> paths;
    paths.push_back(string(local.c_str()));
    nv::bytes block = fileDropBlock(paths);
    ASSERT_TRUE(setData(data, CF_HDROP, block.data(), block.size()));
    EXPECT_EQ(1 | 0x40, target->accept(nullptr, data, pointOf(docs)));
    EXPECT_EQ(1 | 0x80, target->accept(nullptr, data, pointOf(b)));
    ASSERT_TRUE(target->drop(nullptr, data, pointOf(docs)));
    data->Release();
    std::string name = "docs/" + local.substr(local.rfind('\\') + 1);
    ASSERT_TRUE(pumpUntil([&] { return map->size() == 4; }));
    std::string reply;
    ASSERT_TRUE(peer.ok("{\"cmd\":\"file_get\",\"name\":\"" + name + "\"}", &reply));
    EXPECT_NE(std::string::npos, reply.find("\"hex\": \"64726f70706564\"")) << reply;
    DeleteFileA(local.c_str());

    // Rows of this program dropped on the folder: "b.bin" moves into it.
    table->selectAll();
    std::vector<uint32_t> sel;
    table->getSelection(sel);
    ASSERT_FALSE(sel.empty());
    IDataObject* own = createDataObject(nullptr);
    ASSERT_TRUE(setData(own, CF_HDROP, block.data(), block.size()));
    ASSERT_TRUE(addSource(own, castTo<IWindow>(table, CAST_WINDOW)));
    ASSERT_TRUE(isLocalCopy(own));
    EXPECT_EQ(2 | 0x40, target->accept(nullptr, own, pointOf(docs)));
    ASSERT_TRUE(target->drop(nullptr, own, pointOf(docs)));
    own->Release();
    EXPECT_TRUE(peerReceived("[72]", 0xFE0003, "\"u32:STD_ID\":" + std::to_string(b) + ",\"u32:0x4\":" +
                                                    std::to_string(docs)));
}
