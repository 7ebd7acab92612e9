#pragma once
// The file-transfer tool on the router's "Files" window and the main window: files
// dropped from the desktop are uploaded, rows dragged out are downloaded, rows dropped
// on a folder row move into it, and the "Upload..." button and "Download" command do
// the same through file dialogs.
#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/geometry.h"
#include "foundation/string.h"
#include "foundation/vector.h"
#include "vuz/ole/data_object.h"

class FileDownload;
class ITable;
class ITablePane;
class IWindow;
class ObjectMap;

// The router's file list.
RUVELO_EXPORT ObjectMap* routerFileList();

// Copy hooks of the Files table: a drag out downloads the selected rows into a
// temporary folder while the drag waits, and the desktop copies them from there.
class RUVELO_EXPORT FilesDragSource : public ICopyHooks {
public:
    explicit FilesDragSource(ITable* table);
    ~FilesDragSource() override;
    bool fill(IBase* source, IDataObject* data) override;
    bool copied(IDataObject* data) override;
    void released() override;
    // The download of the drag in progress, null when none.
    FileDownload* download() { return current.get(); }

private:
    ITable* table;  // the window's own table; the source lives no longer than it
    Reference<FileDownload> current;
};

// Paste hooks of the Files table (with its table) and of the main window (without).
class RUVELO_EXPORT FilesDropTarget : public IPasteHooks {
public:
    explicit FilesDropTarget(ITable* table);
    ~FilesDropTarget() override;
    int accept(IBase* target, IDataObject* data, Point const& where) override;
    bool drop(IBase* target, IDataObject* data, Point const& where) override;
    void leave(IBase* target, IDataObject* data) override;
    // The router folder a drop at that point uploads into ("" the top folder, else
    // ending in "/").
    string prefixAt(Point const& where);

private:
    bool moveRows(Point const& where);
    ITable* table;
};

// Uploads those local paths into the router folder `prefix`; true when a file was taken.
RUVELO_EXPORT bool uploadFiles(const string& prefix, const vector<string>& paths);
// Downloads the rows into `folder`; the download, running (null when nothing to do).
RUVELO_EXPORT FileDownload* downloadRows(const vector<uint32_t>& ids, const string& folder);

// The tool on a table window: drag source, drop target, "Upload..." and "Download".
RUVELO_EXPORT void attachFilesTool(ITablePane* window);
