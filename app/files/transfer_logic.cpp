/*
 * Pure helpers that keep no state between calls. downloadPathInside() builds a local path and
 * pathStaysInside() checks a finished one, both leaving the judgement of the last component to
 * isSafeFileName(). The others size upload chunks, word the progress line and lay out the
 * file-drop block.
 */
#include "app/files/transfer_logic.h"

#include <string.h>

#include "app/file_names.h"
#include "vuz/convertor/rate.h"

bool downloadPathInside(const string& folder, const string& name, string* out)
{
    if (folder.length() == 0 || !isSafeFileName(name))
        return false;
    string path(folder);
    char last = folder.c_str()[folder.length() - 1];
    if (last != '\\' && last != '/')
        path.append("\\");
    path.append(name);
    // The limit counts the terminating zero, so 259 characters is the longest path accepted.
    if (path.length() >= kTransferMaxPath)
        return false;
    *out = path;
    return true;
}

bool pathStaysInside(const string& folder, const string& path)
{
    uint32_t n = folder.length();
    while (n > 0 && (folder.c_str()[n - 1] == '\\' || folder.c_str()[n - 1] == '/'))
        --n;
    // Trailing separators are not counted: "C:\dl\" gives n = 5. The path then needs a separator
    // and at least one more character.
    if (n == 0 || path.length() <= n + 1)
        return false;
    // Windows compares paths without regard to case.
    for (uint32_t i = 0; i < n; ++i) {
        char a = folder.c_str()[i], b = path.c_str()[i];
        if (a >= 'A' && a <= 'Z')
            a = (char)(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = (char)(b - 'A' + 'a');
        if (a == '/')
            a = '\\';
        if (b == '/')
            b = '\\';
        if (a != b)
            return false;
    }
    // A matching prefix is not enough: "C:\dl2\a.txt" has '2' here and is refused for "C:\dl".
    char sep = path.c_str()[n];
    if (sep != '\\' && sep != '/')
        return false;
    return isSafeFileName(path.substr(n + 1));
}

uint32_t nextChunkLength(uint32_t size, uint32_t sent)
{
    // Tested first because the unsigned subtraction below would wrap. A size of 70000 goes as
    // 32168, 32168 and 5664, then 0.
    if (sent >= size)
        return 0;
    uint32_t left = size - sent;
    return left < kTransferChunk ? left : kTransferChunk;
}

string transferProgressText(bool upload, const string& routerPath, uint64_t done, uint64_t total,
                            const string& rateText)
{
    string name = routerPath.length() > 16 ? routerPath.substr(0, 16) : routerPath;
    if (routerPath.length() > 16)
        name.append("...");
    // Counts beyond 32 bits are shown as 4294967295 instead of wrapping to a small number.
    auto clamp = [](uint64_t v) { return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)v; };
    string s(upload ? "Uploading " : "Downloading ");
    s.append(name);
    s.append(" (");
    s.append(bytes2string(clamp(done)));
    s.append(" of ");
    s.append(bytes2string(clamp(total)));
    s.append(rateText);
    s.append(")");
    if (s.length() > 255)
        s.resize(255);
    return s;
}

nv::bytes fileDropBlock(const vector<string>& paths)
{
    nv::bytes out;
    if (paths.size() == 0)
        return out;
    // DROPFILES: offset of the names, the drop point (x, y), non-client flag, wide flag.
    uint8_t header[20] = {20, 0, 0, 0};
    out.insert(out.end(), header, header + sizeof header);
    for (uint32_t i = 0; i < paths.size(); ++i) {
        const char* t = paths[i].c_str();
        out.insert(out.end(), (const uint8_t*)t, (const uint8_t*)t + paths[i].length() + 1);
    }
    // An empty name ends the list. The single path "C:\a" makes 20 + 5 + 1 = 26 bytes.
    out.push_back(0);
    return out;
}
