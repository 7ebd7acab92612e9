/*
 * Replaces files by way of a temporary in the same folder and clears out temporaries that were
 * left behind. The string overload only supplies a filler to the general one, so both follow the
 * same sequence of write, flush, sync, close and replace. Cleaning up is a separate call that the
 * writers do not make.
 */
#include "vuz/persist/safe_write.h"

#include "foundation/stream.h"
#include "vuz/persist/settings_io.h"

bool writeFileSafely(string const& target, FileFiller const& fill)
{
    string folder = settings_io::folderOf(target);
    // A target without a folder gives an empty name and so ends in the same error branch as a
    // temporary that could not be made.
    string temporary = folder.empty() ? string() : settings_io::makeTempFile(folder);
    if (temporary.empty()) {
        cout << "ERROR: cannot make a temporary file beside " << target
             << " error=" << settings_io::lastError() << endl;
        return false;
    }
    FILE* f = fopen(temporary.c_str(), "wb");
    bool ok = f != nullptr && fill(f);
    if (f) {
        // fflush hands the C library's buffer to the system first; syncing before that would miss
        // the bytes still in it.
        ok = ok && fflush(f) == 0 && settings_io::syncToDisk(f);
        // fclose stands before ok so that the file is closed after a failure too.
        ok = fclose(f) == 0 && ok;
    }
    if (ok && !settings_io::replaceFile(temporary, target)) {
        cout << "ERROR: could not replace " << target << " error=" << settings_io::lastError() << endl;
        ok = false;
    }
    if (!ok) {
        settings_io::removeFile(temporary);
        cout << "ERROR: " << target << " left as it was" << endl;
    }
    return ok;
}

bool writeFileSafely(string const& target, string const& bytes)
{
    return writeFileSafely(target, [&](FILE* f) {
        return bytes.empty() || fwrite(bytes.c_str(), 1, bytes.length(), f) == bytes.length();
    });
}

unsigned removeStaleTemporaries(string const& folder, unsigned maxAgeSeconds,
                                std::function<bool(string const& path, string const& head)> const& isOurs)
{
    vector<string> found;
    settings_io::listOldTemporaries(folder, maxAgeSeconds, found);
    unsigned removed = 0;
    for (uint32_t i = 0; i < found.size(); ++i) {
        char head[4];
        size_t got = 0;
        FILE* f = fopen(found[i].c_str(), "rb");
        if (!f)
            continue;
        got = fread(head, 1, sizeof head, f);
        // Closed before removal, since Windows can refuse to delete a file that is still open.
        fclose(f);
        if (!isOurs(found[i], string(head, (uint32_t)got)))
            continue;
        settings_io::removeFile(found[i]);
        cout << "INF: removed " << found[i] << ", left by a save that did not finish" << endl;
        ++removed;
    }
    return removed;
}
