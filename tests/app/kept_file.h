#pragma once
// A file of the program's data folder that a test must not find from an earlier run
// (an address-list path another test wrote and a killed run never put back): taken
// away for the test's time and put back as it was, or left absent, at its end.
#include <stdio.h>

#include <fstream>
#include <string>

#include "tests/app/whole_file.h"

class KeptFile {
public:
    explicit KeptFile(std::string path) : path(std::move(path))
    {
        was = std::ifstream(this->path, std::ios::binary).is_open();
        if (!was)
            return;
        bytes = readAll(this->path);
        remove(this->path.c_str());
    }
    ~KeptFile()
    {
        remove(path.c_str());
        if (was)
            writeAll(path, bytes);
    }
    KeptFile(const KeptFile&) = delete;
    KeptFile& operator=(const KeptFile&) = delete;

private:
    std::string path;
    std::string bytes;
    bool was = false;
};
