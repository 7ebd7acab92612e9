#pragma once
// A file of the program's data folder that a test must not find from an earlier run
// (an address-list path another test wrote and a killed run never put back): taken
// away for the test's time and put back as it was, or left absent, at its end.
#include <stdio.h>

#include <string>

class KeptFile {
public:
    explicit KeptFile(std::string path) : path(std::move(path))
    {
        FILE* f = fopen(this->path.c_str(), "rb");
        if (!f)
            return;
        was = true;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            bytes.append(buf, n);
        fclose(f);
        remove(this->path.c_str());
    }
    ~KeptFile()
    {
        remove(path.c_str());
        if (!was)
            return;
        FILE* f = fopen(path.c_str(), "wb");
        if (!f)
            return;
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    KeptFile(const KeptFile&) = delete;
    KeptFile& operator=(const KeptFile&) = delete;

private:
    std::string path;
    std::string bytes;
    bool was = false;
};
