#pragma once
// What the package cache tests share in both builds: a scratch data directory, gzip
// bytes, file helpers, and a fetcher that serves a map of files on the test's turns.
#include <gtest/gtest.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <zlib.h>

#include <deque>
#include <map>
#include <string>

#include "api/connection/download.h"
#include "app/file_utils.h"
#include "app/package_files.h"
#include "foundation/vector.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>
#endif

inline std::string joinPath(const std::string& folder, const std::string& name)
{
    return folder + package_files::separator() + name;
}

inline bool writeFile(const std::string& path, const std::string& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    fclose(f);
    return ok;
}

// The whole file; "<missing>" when it cannot be opened.
inline std::string readFile(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return "<missing>";
    std::string out;
    char b[4096];
    size_t n;
    while ((n = fread(b, 1, sizeof b, f)) > 0)
        out.append(b, n);
    fclose(f);
    return out;
}

inline bool fileExists(const std::string& path)
{
    return package_files::isFile(string(path.c_str()));
}

// Sets a file's last write to noon (local time) of that date.
inline bool setModified(const std::string& path, const CivilDate& d)
{
#ifdef _WIN32
    SYSTEMTIME t = {};
    t.wYear = (WORD)d.year;
    t.wMonth = (WORD)d.month;
    t.wDay = (WORD)d.day;
    t.wHour = 12;
    FILETIME local, utc;
    if (!SystemTimeToFileTime(&t, &local) || !LocalFileTimeToFileTime(&local, &utc))
        return false;
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bool ok = SetFileTime(h, nullptr, nullptr, &utc) != 0;
    CloseHandle(h);
    return ok;
#else
    struct tm t = {};
    t.tm_year = (int)d.year - 1900;
    t.tm_mon = (int)d.month - 1;
    t.tm_mday = (int)d.day;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    time_t when = mktime(&t);
    struct timeval times[2] = {{when, 0}, {when, 0}};
    return utimes(path.c_str(), times) == 0;
#endif
}

// A fresh folder, removed with everything in it at the end.
class ScratchDir {
public:
    ScratchDir()
    {
        // A folder that did not exist before: Wine's process ids repeat from run to run,
        // and runs beside this one share the temporary folder.
        static int serial = 0;
#ifdef _WIN32
        char base[MAX_PATH];
        GetTempPathA(sizeof base, base);
        do
            path = std::string(base) + "ruvelo_cache_" + std::to_string(GetCurrentProcessId()) + "_" +
                   std::to_string(serial++);
        while (!CreateDirectoryA(path.c_str(), nullptr) && GetLastError() == ERROR_ALREADY_EXISTS);
#else
        do
            path = "/tmp/ruvelo_cache_" + std::to_string(getpid()) + "_" + std::to_string(serial++);
        while (mkdir(path.c_str(), 0755) != 0 && errno == EEXIST);
#endif
    }
    ~ScratchDir()
    {
        removeAll(path);
    }
    static void removeAll(const std::string& folder)
    {
        vector<string> names;
        listDirectory(string(folder.c_str()), names);
        for (const string& n : names) {
            std::string p = joinPath(folder, n.c_str());
            if (package_files::isFolder(string(p.c_str())))
                removeAll(p);
            else
                package_files::removeFile(string(p.c_str()));
        }
#ifdef _WIN32
        RemoveDirectoryA(folder.c_str());
#else
        rmdir(folder.c_str());
#endif
    }
    // Every file below the folder, relative, sorted (folders end in the separator).
    std::vector<std::string> list(const std::string& sub = "") const
    {
        std::vector<std::string> out;
        vector<string> names;
        std::string folder = sub.empty() ? path : joinPath(path, sub);
        listDirectory(string(folder.c_str()), names);
        for (const string& n : names)
            out.push_back(n.c_str());
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string path;
};

inline std::string gzipOf(const std::string& plain)
{
    z_stream z = {};
    deflateInit2(&z, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, (uLong)plain.size()) + 32, '\0');
    z.next_in = (Bytef*)plain.data();
    z.avail_in = (uInt)plain.size();
    z.next_out = (Bytef*)&out[0];
    z.avail_out = (uInt)out.size();
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Serves files by name (a compressed fetch asks for the name with ".gz", as the
// message fetcher does) in parts, one step per turn the test gives it.
class FakeFetcher : public IFetcher {
public:
    void stop() override { cancel(); }
    void start(IDownloadSink* s, const string& name, bool compressed, EventListener* l) override
    {
        cancel();
        std::string n = name.c_str();
        if (compressed)
            n += ".gz";
        requested.push_back(n);
        sink = s;
        listener = l;
        error.clear();
        code = -1;
        auto it = files.find(n);
        if (it == files.end()) {
            pending.push_back([this, n] { finish("could not fetch " + n, 2); });
            return;
        }
        std::string data = it->second;
        for (size_t at = 0; at < data.size(); at += part) {
            std::string piece = data.substr(at, part);
            pending.push_back([this, piece] {
                string e = sink->write((const uint8_t*)piece.data(), (uint32_t)piece.size());
                if (e.length())
                    finish(e.c_str(), -1);
                else
                    notify();
            });
        }
        pending.push_back([this] {
            string e = sink->write(nullptr, 0);
            finish(e.c_str(), -1);
        });
    }
    void cancel() override
    {
        pending.clear();
        sink = nullptr;
    }
    bool isIdle() override { return !sink; }
    bool hasError() override { return !error.empty(); }
    string getErrorText() override { return string(error.c_str()); }
    int32_t getErrorCode() override { return code; }

    // One step; false when there was nothing to do.
    bool step()
    {
        if (pending.empty())
            return false;
        Reference<IBase> hold(this);
        auto f = pending.front();
        pending.pop_front();
        f();
        return true;
    }
    void runAll()
    {
        for (int guard = 0; guard < 1000000 && step(); ++guard) {}
    }

    std::map<std::string, std::string> files;
    std::vector<std::string> requested;
    size_t part = 1000;

private:
    void finish(const std::string& text, int32_t c)
    {
        error = text;
        code = text.empty() ? -1 : c;
        sink = nullptr;
        pending.clear();
        notify();
    }
    void notify()
    {
        Reference<EventListener> l(listener);
        if (l)
            l->onEvent(nullptr);
    }
    Reference<IDownloadSink> sink;
    Reference<EventListener> listener;
    std::deque<std::function<void()>> pending;
    std::string error;
    int32_t code = -1;
};
