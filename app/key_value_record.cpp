/*
 * Keeps byte-string pairs in a sorted map and moves them to and from a C stream. Pairs enter
 * through set, which enforces the limits that the stored length fields impose, so the writer can
 * narrow lengths without checking them again. The writer walks the map in key order, and the
 * reader passes what it parses through set, merging it into the pairs already there. Both report a
 * byte count, not an error code.
 */
#include "app/key_value_record.h"

#include <string.h>

#include <vector>

#include "foundation/stream.h"

bool KeyValueRecord::KeyLess::operator()(const string& a, const string& b) const
{
    // Bytes compare as signed characters; a key that begins another comes first.
    uint32_t n = a.length() < b.length() ? a.length() : b.length();
    for (uint32_t i = 0; i < n; ++i) {
        // Byte 0xE9 becomes -23 here and so sorts before 'A' (65), where an unsigned comparison
        // would put it after.
        signed char x = (signed char)a[i];
        signed char y = (signed char)b[i];
        if (x != y)
            return x < y;
    }
    return a.length() < b.length();
}

bool KeyValueRecord::set(const string& key, const string& value)
{
    // The sum is taken in 64 bits so that it cannot wrap. A 5-byte key leaves room for a value of
    // up to 65529 bytes.
    if (key.length() > 255 || (uint64_t)key.length() + value.length() + 1 > 0xFFFF)
        return false;
    pairs[key] = value;
    return true;
}

bool KeyValueRecord::setBool(const string& key, bool value)
{
    char b = value ? 1 : 0;
    return set(key, string(&b, 1));
}

string KeyValueRecord::get(const string& key, const string& def) const
{
    auto it = pairs.find(key);
    return it == pairs.end() ? def : it->second;
}

bool KeyValueRecord::getBool(const string& key, bool def) const
{
    auto it = pairs.find(key);
    if (it == pairs.end() || it->second.length() != 1)
        return def;
    return it->second[0] != 0;
}

bool KeyValueRecord::has(const string& key) const
{
    return pairs.find(key) != pairs.end();
}

string KeyValueRecord::keyAt(uint32_t index) const
{
    auto it = pairs.begin();
    for (uint32_t i = 0; i < index && it != pairs.end(); ++i)
        ++it;
    return it == pairs.end() ? string() : it->first;
}

namespace {
bool writeAll(FILE* f, const void* data, size_t n)
{
    return n == 0 || fwrite(data, 1, n, f) == n;
}
}  // namespace

uint32_t KeyValueRecord::fileSize() const
{
    uint32_t size = 2;
    // The 3 is the two-byte total plus the key length byte: "ab" with "xyz" takes 3 + 2 + 3 = 8
    // bytes, 10 with the end mark.
    for (auto& p : pairs)
        size += 3 + p.first.length() + p.second.length();
    return size;
}

uint32_t writeKeyValueRecord(FILE* file, const KeyValueRecord& record)
{
    uint32_t written = 0;
    for (auto& p : record.pairs) {
        uint32_t total = p.first.length() + p.second.length() + 1;
        uint8_t head[2] = {(uint8_t)(total & 0xFF), (uint8_t)(total >> 8)};
        uint8_t keyLen = (uint8_t)p.first.length();
        if (writeAll(file, head, 2))
            written += 2;
        else
            cout << "ERROR: could not write msg header" << endl;
        if (writeAll(file, &keyLen, 1))
            written += 1;
        else
            cout << "ERROR: could not write keyLen" << endl;
        if (writeAll(file, p.first.c_str(), p.first.length()))
            written += p.first.length();
        else
            cout << "ERROR: could not write msg key" << endl;
        if (writeAll(file, p.second.c_str(), p.second.length()))
            written += p.second.length();
        else
            cout << "ERROR: could not write msg value" << endl;
    }
    // A pair's total is at least 1, because it counts the key length byte, so 0 is free to mark
    // the end.
    uint8_t end[2] = {0, 0};
    if (writeAll(file, end, 2))
        written += 2;
    return written;
}

uint32_t readKeyValueRecord(FILE* file, KeyValueRecord& record)
{
    uint32_t consumed = 0;
    std::vector<char> buf;
    for (;;) {
        if (feof(file))
            break;
        uint8_t head[2];
        if (fread(head, 1, 2, file) != 2)
            break;
        uint32_t total = head[0] | ((uint32_t)head[1] << 8);
        if (total == 0) {
            consumed += 2;
            break;
        }
        uint8_t keyLen;
        if (fread(&keyLen, 1, 1, file) != 1)
            break;
        // Such a key length would make valueLen below wrap around. The total still tells where the
        // next pair starts, so the remaining total - 1 bytes are read past.
        if (keyLen >= total) {
            cout << "ERROR: bad record - skipping" << endl;
            buf.resize(total - 1);
            if (total > 1 && fread(buf.data(), 1, total - 1, file) != total - 1)
                break;
            consumed += 2 + total;
            continue;
        }
        string key;
        key.resize(keyLen);
        if (keyLen && fread(key.data(), 1, keyLen, file) != keyLen) {
            cout << "ERROR: could not read key" << endl;
            break;
        }
        uint32_t valueLen = total - keyLen - 1;
        string value;
        value.resize(valueLen);
        if (valueLen && fread(value.data(), 1, valueLen, file) != valueLen) {
            cout << "ERROR: could not read value" << endl;
            break;
        }
        // The lengths read here fit set's limits, so the pair is stored; a key already in the
        // record gets the new value.
        record.set(key, value);
        consumed += 2 + total;
    }
    return consumed;
}
