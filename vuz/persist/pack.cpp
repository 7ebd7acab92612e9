/*
 * Converts strings, numbers, arrays and rectangles to the byte strings a settings record stores,
 * and back. Bytes are shifted out and in one by one, so the stored form does not depend on the
 * machine's byte order. Each unpack function checks the value before it touches the output, and
 * can be handed the result of IMessage::get directly, null included.
 */
#include "vuz/persist/pack.h"

namespace {

unsigned char byteAt(string const& s, unsigned i)
{
    // Without the cast a signed char of 0x80 would widen to 0xFFFFFF80 and overwrite the higher
    // bytes when combined.
    return (unsigned char)s[i];
}

}  // namespace

string packData(string const& s)
{
    return s;
}

string packData(unsigned v)
{
    // Low byte first: 258 is stored as 02 01 00 00.
    char b[4] = {(char)v, (char)(v >> 8), (char)(v >> 16), (char)(v >> 24)};
    return string(b, 4);
}

bool unpackData(string* value, string& out)
{
    if (!value)
        return false;
    out = *value;
    return true;
}

bool unpackData(string* value, unsigned& out)
{
    if (!value || value->size() != 4)
        return false;
    string const& s = *value;
    out = byteAt(s, 0) | (unsigned)byteAt(s, 1) << 8 | (unsigned)byteAt(s, 2) << 16 |
          (unsigned)byteAt(s, 3) << 24;
    return true;
}

string packArray16(vector<unsigned> const& v)
{
    string s;
    s.reserve(v.size() * 2);  // one block, not a copy every few bytes
    for (unsigned i = 0; i < v.size(); ++i) {
        s.pushBack((char)v[i]);
        s.pushBack((char)(v[i] >> 8));
    }
    return s;
}

bool unpackArray16(string* value, vector<unsigned>& out)
{
    if (!value)
        return false;
    out.clear();
    // Comparing i + 1 keeps the pair inside the value and also holds for size 0; 5 bytes give two
    // elements.
    for (unsigned i = 0; i + 1 < value->size(); i += 2)
        out.push_back(byteAt(*value, i) | (unsigned)byteAt(*value, i + 1) << 8);
    return true;
}

string packArray8(vector<unsigned> const& v)
{
    string s;
    s.reserve(v.size());  // one block, not a copy every few bytes
    for (unsigned i = 0; i < v.size(); ++i)
        s.pushBack((char)v[i]);
    return s;
}

bool unpackArray8(string* value, vector<unsigned>& out)
{
    if (!value)
        return false;
    out.clear();
    for (unsigned i = 0; i < value->size(); ++i)
        out.push_back(byteAt(*value, i));
    return true;
}

string packRect(Rect const& r)
{
    int32_t c[4] = {r.left, r.top, r.right, r.bottom};
    string s;
    for (int32_t v : c) {
        s.pushBack((char)v);
        s.pushBack((char)(v >> 8));
    }
    return s;
}

bool unpackRect(string* value, Rect& out)
{
    if (!value || value->size() != 8)
        return false;
    int32_t c[4];
    // The int16_t cast brings the sign back: FF FF reads as -1, not 65535. A coordinate outside
    // -32768..32767 does not survive packing.
    for (int i = 0; i < 4; ++i)
        c[i] = (int16_t)(uint16_t)(byteAt(*value, 2 * i) | byteAt(*value, 2 * i + 1) << 8);
    out.left = c[0];
    out.top = c[1];
    out.right = c[2];
    out.bottom = c[3];
    return true;
}
