/*
 * Turns drags, drops and two dialogs into FileUpload and FileDownload jobs. A drag out runs in
 * steps on one FilesDragSource: fill() plans the download and offers its local paths, copied()
 * runs the transfer and waits for it, and released() deletes the local files. The `current`
 * reference ties these steps together and limits a source to one drag at a time. On the way in,
 * accept() reports what a drop would do, and drop() either moves rows, when the data is a local
 * copy, or uploads the dropped paths. attachFilesTool() connects both to a table window; the main
 * window gets a drop target with no table.
 */
#include "app/files/files_tool.h"

#include <windows.h>
#include <shellapi.h>

#include "api/container/object_map.h"
#include "api/object/object.h"
#include "api/tablepane/table_pane.h"
#include "app/files/drag_wait.h"
#include "app/files/file_dialogs.h"
#include "app/files/file_entries.h"
#include "app/files/file_transfer.h"
#include "app/files/transfer_logic.h"
#include "app/main/main_hooks.h"
#include "foundation/stream.h"
#include "gen/service/service_registry.h"
#include "vuz/ole/drag_drop.h"
#include "vuz/table/itable.h"
#include "vuz/toolbar/toolbar.h"
#include "vuz/winmgr/window_manager.h"

namespace {
const uint32_t kFilesPath[] = {72, 0xFFFFFFFF};
const int kUploadButton = 0x4F01;
const int kUploadSeparator = 0x4F00;

// The paths of a shell file drop, empty when the data has none.
vector<string> droppedPaths(IDataObject* data)
{
    vector<string> out;
    STGMEDIUM medium;
    if (!getData(data, CF_HDROP, &medium))
        return out;
    HDROP drop = (HDROP)medium.hGlobal;
    // Index 0xFFFFFFFF asks for the number of files instead of a path.
    UINT n = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < n; ++i) {
        char path[MAX_PATH + 1];
        UINT len = DragQueryFileA(drop, i, path, sizeof path);
        if (len > 0 && len <= MAX_PATH)
            out.push_back(string(path, len));
    }
    // The names are copied into strings above because the drop handle is not valid after this
    // release.
    ReleaseStgMedium(&medium);
    return out;
}

HWND ownerWindow()
{
    IWindow* main = mainWindowForDialogs();
    return main ? windowHandleOf(main) : nullptr;
}

class UploadButtonListener : public EventListener {
public:
    void onEvent(IEvent*) override
    {
        vector<string> paths;
        // The button has no drop point to derive a folder from, so its files go to the top folder.
        if (askUploadFiles(ownerWindow(), &paths))
            uploadFiles(string(), paths);
    }
};

class DownloadCommandListener : public EventListener {
public:
    explicit DownloadCommandListener(ITable* table) : table(table) {}
    void onEvent(IEvent*) override
    {
        vector<uint32_t> ids;
        std::vector<uint32_t> selected;
        // The selection is copied before the dialog opens, so a change of selection while it is up
        // does not alter what is downloaded.
        table->getSelection(selected);
        for (uint32_t id : selected)
            ids.push_back(id);
        string folder;
        if (askDownloadFolder(ownerWindow(), &folder))
            downloadRows(ids, folder);
    }

private:
    ITable* table;
};
}  // namespace

ObjectMap* routerFileList()
{
    return getObjectMap(kFilesPath);
}

bool uploadFiles(const string& prefix, const vector<string>& paths)
{
    Reference<FileUpload> up(new FileUpload);
    if (!up->addFiles(prefix, paths))
        return false;
    up->start();
    return true;
}

// Null has two meanings here: the rows gave no files, or the download was no longer running when
// start() returned.
FileDownload* downloadRows(const vector<uint32_t>& ids, const string& folder)
{
    Reference<FileDownload> d(new FileDownload);
    d->addObjects(routerFileList(), ids, nullptr, folder);
    if (d->fileCount() == 0)
        return nullptr;
    d->start();
    return d->isRunning() ? d.get() : nullptr;
}

// ---- FilesDragSource ---------------------------------------------------------------

FilesDragSource::FilesDragSource(ITable* table) : table(table) {}

FilesDragSource::~FilesDragSource()
{
    released();
}

// Only prepares the download: the data object gets the local paths the files will have, and the
// transfer itself waits for copied(). A second drag is refused while `current` is set.
bool FilesDragSource::fill(IBase*, IDataObject* data)
{
    if (current) {
        cout << "already in progress" << endl;
        return false;
    }
    std::vector<uint32_t> selected;
    table->getSelection(selected);
    vector<uint32_t> ids;
    for (uint32_t id : selected)
        ids.push_back(id);
    Reference<FileDownload> d(new FileDownload);
    vector<string> top;
    d->addObjects(routerFileList(), ids, &top, string());
    if (top.size() == 0) {
        d->deleteLocalFiles();
        return false;
    }
    nv::bytes block = fileDropBlock(top);
    if (!setData(data, CF_HDROP, block.data(), block.size())) {
        d->deleteLocalFiles();
        return false;
    }
    // Stored only once the data object holds the block. released() knows nothing of a download
    // that failed earlier, so the failure paths above delete its local files themselves.
    current = d;
    return true;
}

bool FilesDragSource::copied(IDataObject* data)
{
    // A drop inside the program moves rows on the router and needs no local files, so nothing is
    // downloaded.
    if (isLocalCopy(data))
        return true;
    // The references to this object, the download and the table last through the wait. The result
    // is read from `d`, which stays valid even if `current` is cleared meanwhile.
    Reference<IBase> hold(this);
    Reference<FileDownload> d(current);
    if (!d)
        return false;
    Reference<IBase> keepWindow(table);
    d->start();
    waitForDownload(d, &current);
    // A failed or cancelled file fails the drop: the desktop must not copy a partial
    // or empty file as if it were the router's.
    return d->succeeded();
}

void FilesDragSource::released()
{
    Reference<FileDownload> d(current);
    // Cleared before the files are deleted, so a repeated call, such as the one from the
    // destructor, finds nothing left to do.
    current = nullptr;
    if (d)
        d->deleteLocalFiles();
}

// ---- FilesDropTarget ---------------------------------------------------------------

FilesDropTarget::FilesDropTarget(ITable* table) : table(table) {}

FilesDropTarget::~FilesDropTarget() = default;

// Returns 0 to refuse, else 1 for an upload or 2 for a move, plus 0x40 over a folder row or 0x80
// over a file row. Dragging rows onto a folder gives 0x42; desktop files over empty space give 1.
int FilesDropTarget::accept(IBase*, IDataObject* data, Point const& where)
{
    if (!hasData(data, CF_HDROP))
        return 0;
    int effect = 1;
    if (isLocalCopy(data)) {
        // Rows cannot be moved without a table to tell the target folder, so the main window
        // refuses them.
        if (!table)
            return 0;
        effect = 2;
    }
    if (table) {
        ObjectMap* files = routerFileList();
        int32_t id = table->objectAt(where, false);
        IObject* o = files && id >= 0 ? files->findObject((uint32_t)id) : nullptr;
        FileEntry f;
        FileEntryReader reader;
        if (o && reader.read(o, &f))
            effect |= f.isFolder ? 0x40 : 0x80;
    }
    return effect;
}

// Looks twice: a folder row exactly under the point wins, so "docs" gives "docs/". Otherwise the
// search starts at the shifted row and climbs to its nearest folder, which makes a drop on a file
// land beside it.
string FilesDropTarget::prefixAt(Point const& where)
{
    ObjectMap* files = routerFileList();
    if (!table || !files)
        return string();
    FileEntryReader reader;
    FileEntry f;
    int32_t id = table->objectAt(where, false);
    IObject* o = id >= 0 ? files->findObject((uint32_t)id) : nullptr;
    if (o && reader.read(o, &f) && f.isFolder) {
        string p(f.fileName);
        p.append("/");
        return p;
    }
    // The table's look-up with its flag reads 8 pixels lower: a drop between rows
    // counts for the row below.
    id = table->objectAt(where, true);
    o = id >= 0 ? files->findObject((uint32_t)id) : nullptr;
    // Up the containers to the first folder; a loop in the router's list ends it.
    for (uint32_t depth = 0; o && depth < 64; ++depth) {
        if (!reader.read(o, &f))
            break;
        if (f.isFolder) {
            string p(f.fileName);
            p.append("/");
            return p;
        }
        // A row in the top folder, or one whose container is not found, ends the climb and yields
        // the empty prefix.
        o = f.container != kTopFolder ? files->findObject(f.container) : nullptr;
    }
    return string();
}

bool FilesDropTarget::moveRows(Point const& where)
{
    ObjectMap* files = routerFileList();
    if (!table || !files)
        return false;
    FileEntryReader reader;
    FileEntry f;
    // The target is the folder row under the point, or the container of a file row. With no
    // readable row there it stays the top folder.
    uint32_t target = kTopFolder;
    int32_t id = table->objectAt(where, false);
    IObject* o = id >= 0 ? files->findObject((uint32_t)id) : nullptr;
    if (o && reader.read(o, &f))
        target = f.isFolder ? (uint32_t)id : f.container;
    std::vector<uint32_t> selected;
    table->getSelection(selected);
    for (uint32_t sid : selected) {
        // A folder never goes into itself.
        if (sid == target)
            continue;
        Reference<IObject> row(files->findObject(sid));
        if (row && reader.setContainer(row, target))
            files->commit(row, nullptr);
    }
    return true;
}

bool FilesDropTarget::drop(IBase*, IDataObject* data, Point const& where)
{
    if (isLocalCopy(data))
        return moveRows(where);
    vector<string> paths = droppedPaths(data);
    if (paths.size() == 0)
        return false;
    // Without a table this is the empty prefix, so a drop on the main window uploads to the top
    // folder and opens the Files window to show it.
    string prefix = prefixAt(where);
    if (!table) {
        IService* files = getService(nullptr, "Files");
        if (files)
            getWindowManager()->openWindow(files, nullptr);
    }
    return uploadFiles(prefix, paths);
}

// accept() keeps nothing between calls, so there is nothing to undo.
void FilesDropTarget::leave(IBase*, IDataObject*) {}

// ---- hooks -------------------------------------------------------------------------

void attachFilesTool(ITablePane* window)
{
    ITable* table = window ? window->getTable() : nullptr;
    if (!table)
        return;
    Reference<ICopyHooks> source(new FilesDragSource(table));
    Reference<IPasteHooks> target(new FilesDropTarget(table));
    window->setCopyHooks(source);
    window->setPasteHooks(target);
    IToolbar* bar = castTo<IToolbar>(window, CAST_TOOLBAR);
    Reference<IBase> holdBar(bar);
    // A window without a toolbar loses only the upload button; the hooks and the menu entry work
    // without it.
    if (bar) {
        bar->addSeparator(kUploadSeparator);
        bar->addButton(kUploadButton, string("Upload..."), new UploadButtonListener);
    }
    window->addMenuEntry(string("Download"), new DownloadCommandListener(table), true);
}

namespace {
// Shared by the two functions below; null means that no target is registered.
Reference<IPasteHooks>& mainDropTarget()
{
    static Reference<IPasteHooks> t;
    return t;
}
}  // namespace

void registerFilesDropTarget(IWindow* main)
{
    if (!main || mainDropTarget())
        return;
    mainDropTarget() = new FilesDropTarget(nullptr);
    // A failed registration clears the target again, so a later call can retry instead of being
    // taken for a repeat.
    if (!registerDropTarget(main, mainDropTarget()))
        mainDropTarget() = nullptr;
}

void unregisterFilesDropTarget(IWindow* main)
{
    if (!main || !mainDropTarget())
        return;
    unregisterDropTarget(main);
    // Dropped after the window is unregistered, so the target outlives its registration.
    mainDropTarget() = nullptr;
}
