#pragma once
// Readers for the published test-vector files the crypto tests check against:
// NIST-style response files ("KEY = VALUE" records under [SECTION] headers) and
// the JSON files of the wycheproof collection. Test code only: plain standard
// library, no project containers.
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testvectors {

typedef std::vector<unsigned char> Bytes;

Bytes hex(const std::string& text);
std::string toHex(const unsigned char* p, size_t n);
inline std::string toHex(const Bytes& b)
{
    return toHex(b.data(), b.size());
}

// The installed python3-cryptography-vectors files, and the shared wycheproof
// checkout beside the source tree.
std::string cryptographyVectors(const std::string& relative);
std::string wycheproof(const std::string& name);

struct Record {
    std::string section;  // the last [..] header before the record, brackets dropped
    std::map<std::string, std::string> fields;
    bool has(const std::string& k) const { return fields.count(k) != 0; }
    const std::string& operator[](const std::string& k) const;
};

// A record starts at a COUNT line or where a key repeats; '#' starts a comment. An unreadable
// file gives no records (callers assert that they found some).
std::vector<Record> readRecords(const std::string& path);

struct Json {
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<std::shared_ptr<Json>> items;
    std::map<std::string, std::shared_ptr<Json>> members;

    const Json& operator[](const std::string& key) const;
    const Json& operator[](size_t i) const { return *items.at(i); }
    size_t size() const { return items.size(); }
    bool has(const std::string& key) const { return members.count(key) != 0; }
};

// Null kind when the file cannot be read or parsed.
Json readJson(const std::string& path);

// One case of a wycheproof file with the group it stands in (the group holds
// the parameters its cases share, such as the tag size).
struct WycheproofCase {
    const Json* group;
    const Json* test;
};

// Every case of every group of a wycheproof document, in file order, as a
// plain list so that a test's fatal assertions still end the test.
std::vector<WycheproofCase> casesOf(const Json& doc);

}  // namespace testvectors
