#include "app/cache_prune.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "app/file_utils.h"
#include "app/version.h"
#include "foundation/stream.h"

namespace {

string join(const string& folder, const char* name)
{
    string p(folder);
    p += package_files::separator();
    p.append(name);
    return p;
}

// Deletes a folder's files when its main checksum file was last written a month or
// more ago. The main service file's checksum is rewritten whenever the set is
// refreshed; folders of earlier releases name it by its stem. A folder with none of
// them stays.
void pruneWhenOld(const string& folder, const CivilDate& today)
{
    static const char* const marks[] = {"halvnix.jg.crc", "system.crc", "halvenix.crc", "halvnix.crc"};
    for (const char* mark : marks) {
        string path = join(folder, mark);
        if (!package_files::isFile(path))
            continue;
        CivilDate written;
        if (package_files::modifiedDate(path, &written) && isMonthOrMoreAfter(written, today)) {
            cout << "pruning descriptor cache " << folder << endl;
            deleteFolderFiles(folder);
        }
        return;
    }
}

}  // namespace

bool isMonthOrMoreAfter(const CivilDate& date, const CivilDate& today)
{
    int64_t months = ((int64_t)today.year * 12 + today.month) - ((int64_t)date.year * 12 + date.month);
    if (today.day < date.day)
        --months;
    return months >= 1;
}

void deleteFolderFiles(const string& folder)
{
    vector<string> names;
    if (folder.empty() || !listDirectory(folder, names))
        return;
    for (const string& name : names) {
        if (name.empty() || name.c_str()[0] == '.')
            continue;
        string path = join(folder, name.c_str());
        if (package_files::isFolder(path))
            deleteFolderFiles(path);
        else
            package_files::removeFile(path);
    }
}

void pruneDescriptorCache(const string& dataDirectory, bool deleteAll, const CivilDate& today)
{
    vector<string> names;
    if (dataDirectory.empty() || !listDirectory(dataDirectory, names))
        return;
    for (const string& name : names) {
        uint32_t hyphen = name.find('-');
        string stem = hyphen == string::npos ? name : name.substr(0, hyphen);
        if (parseVersion(stem) == 0)
            continue;
        string folder = join(dataDirectory, name.c_str());
        if (!package_files::isFolder(folder))
            continue;
        if (deleteAll) {
            deleteFolderFiles(folder);
            continue;
        }
        // A set folder of an earlier release holds the packages itself; now each
        // router's copy of the set has a folder of its own, aged on its own.
        pruneWhenOld(folder, today);
        vector<string> routers;
        if (!listDirectory(folder, routers))
            continue;
        for (const string& router : routers) {
            string path = join(folder, router.c_str());
            if (!router.empty() && router.c_str()[0] != '.' && package_files::isFolder(path))
                pruneWhenOld(path, today);
        }
    }
}
