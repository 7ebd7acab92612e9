#pragma once
// A small record of byte-string keys with byte-string values, ordered by key, as
// address-list export files store them: per pair [u16 total][u8 key length][key]
// [value] with total = key length + value length + 1, ended by a u16 0, all
// little-endian.
#include <stdint.h>
#include <stdio.h>

#include <map>

#include "foundation/export.h"
#include "foundation/string.h"

class RUVELO_EXPORT KeyValueRecord {
public:
    // False (nothing stored) when the key is longer than 255 bytes or the pair would
    // not fit its 16-bit total: such a pair could not be written back.
    bool set(const string& key, const string& value);
    bool setBool(const string& key, bool value);
    string get(const string& key, const string& def) const;
    // Only a value of exactly one byte is a bool; any other byte than 0 is true.
    bool getBool(const string& key, bool def) const;
    bool has(const string& key) const;
    uint32_t size() const { return (uint32_t)pairs.size(); }
    // The bytes writeKeyValueRecord writes for it when every write succeeds.
    uint32_t fileSize() const;
    void clear() { pairs.clear(); }
    // The keys in stored order (for tests and dumps).
    string keyAt(uint32_t index) const;

    struct KeyLess {
        bool operator()(const string& a, const string& b) const;
    };

private:
    friend uint32_t writeKeyValueRecord(FILE*, const KeyValueRecord&);
    std::map<string, string, KeyLess> pairs;
};

// Returns the bytes written.
RUVELO_EXPORT uint32_t writeKeyValueRecord(FILE* file, const KeyValueRecord& record);
// Adds the pairs read to record; returns the bytes consumed.
RUVELO_EXPORT uint32_t readKeyValueRecord(FILE* file, KeyValueRecord& record);
