// The host build's file steps of a settings save (its tests run the save logic
// on Linux file systems, full and read-only ones included).
#include <ctype.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "vuz/persist/settings_io.h"

namespace settings_io {

// Gives a settings save its file steps on POSIX: find or make the target folder, create a uniquely
// named file there, sync what was written and rename it over the old file. The functions share no
// state but errno, and pass paths as plain strings. A separate scan finds temporaries left by
// earlier saves, matching the very names makeTempFile() produces, so the two must change together.
string folderOf(string const& path)
{
    string full = path;
    // A relative path gets the working directory in front: "a.cfg" in /home/u becomes
    // /home/u/a.cfg, whose folder is /home/u.
    if (path.empty() || path[0] != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd))
            return string();
        full = string(cwd);
        full += "/";
        full += path;
    }
    uint32_t slash = full.rfind('/');
    return slash == 0 ? string("/") : full.substr(0, slash);
}

bool makeFolders(string const& folder)
{
    struct stat st;
    if (stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    uint32_t slash = folder.rfind('/');
    // Parents come first; the recursion ends at the first ancestor that exists, and fails if that
    // is not a directory.
    if (slash != string::npos && slash > 0 && !makeFolders(folder.substr(0, slash)))
        return false;
    return mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST;
}

void removeEmptyFolder(string const& path)
{
    rmdir(path.c_str());
}

string makeTempFile(string const& folder)
{
    string name = folder;
    name += "/vorXXXXXX";
    // mkstemp() writes the unique letters over the six X in place, so it needs the string's own
    // buffer.
    int fd = mkstemp(name.data());
    if (fd < 0)
        return string();
    close(fd);
    return name;
}

void listOldTemporaries(string const& folder, unsigned maxAgeSeconds, vector<string>& paths)
{
    DIR* d = opendir(folder.c_str());
    if (!d)
        return;
    time_t now = time(nullptr);
    while (dirent* e = readdir(d)) {
        // mkstemp's names: "vor" and six letters or digits.
        char const* name = e->d_name;
        if (strncmp(name, "vor", 3) != 0 || strlen(name) != 9)
            continue;
        bool letters = true;
        for (int i = 3; i < 9; ++i)
            letters = letters && isalnum((unsigned char)name[i]);
        if (!letters)
            continue;
        string path = folder;
        path += "/";
        path += name;
        struct stat st;
        // A time in the future is ruled out before the cast, which would turn a negative age into
        // a huge one.
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || now < st.st_mtime ||
            (unsigned long long)(now - st.st_mtime) <= maxAgeSeconds)
            continue;
        paths.push_back(path);
    }
    closedir(d);
}

bool syncToDisk(FILE* file)
{
    return fsync(fileno(file)) == 0;
}

bool replaceFile(string const& from, string const& to)
{
    if (rename(from.c_str(), to.c_str()) != 0)
        return false;
    // The rename itself reaches the disk with its folder.
    int dir = open(folderOf(to).c_str(), O_RDONLY | O_DIRECTORY);
    // The new file is already in place here, so a failed folder sync does not change the result.
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

void removeFile(string const& path)
{
    unlink(path.c_str());
}

unsigned lastError()
{
    return (unsigned)errno;
}

}  // namespace settings_io
