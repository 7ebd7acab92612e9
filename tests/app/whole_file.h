#pragma once
// A test file's bytes read or written at once (the tests' own files, not the program's
// I/O). A file that cannot be read reads as empty.
#include <fstream>
#include <iterator>
#include <string>

inline std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeAll(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}
