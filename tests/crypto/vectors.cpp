/*
 * Loads a whole vector file into memory and turns its text into plain structures. Response files
 * are cut line by line into records; JSON files go through a recursive parser that builds a tree
 * of shared nodes. A file that cannot be opened gives an empty result, and a failed lookup by key
 * gives a shared empty value, so a caller can chain lookups and must check that it got something.
 * The list of cases holds pointers into the parsed tree and depends on that tree staying alive.
 */
#include "vectors.h"

#include <cstdio>
#include <cstdlib>

namespace testvectors {

// Characters that are not hex digits are skipped, even between the two digits of a byte: "0a 1F"
// gives 0x0a 0x1f. A last digit without a partner is dropped, so "abc" gives the single byte 0xab.
Bytes hex(const std::string& text)
{
    Bytes out;
    // The high digit waiting for its partner, or -1 when none waits; 0 could not mark that, being
    // a digit itself.
    int hi = -1;
    for (char c : text) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            continue;
        if (hi < 0) {
            hi = v;
        } else {
            out.push_back((unsigned char)(hi * 16 + v));
            hi = -1;
        }
    }
    return out;
}

std::string toHex(const unsigned char* p, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

std::string cryptographyVectors(const std::string& relative)
{
    return std::string(CRYPTOGRAPHY_VECTORS_DIR) + "/" + relative;
}

std::string wycheproof(const std::string& name)
{
    return std::string(WYCHEPROOF_DIR) + "/" + name;
}

static bool readFile(const std::string& path, std::string& out)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    fclose(f);
    return true;
}

static std::string trim(const std::string& s)
{
    // A string of nothing but white space has no first position and must return here, before npos
    // gets into the length below.
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return std::string();
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

const std::string& Record::operator[](const std::string& k) const
{
    // Static, because the caller receives a reference that has to outlive this call. Unlike the
    // map's own operator, the lookup inserts nothing.
    static const std::string none;
    auto it = fields.find(k);
    return it == fields.end() ? none : it->second;
}

std::vector<Record> readRecords(const std::string& path)
{
    std::vector<Record> records;
    std::string text;
    if (!readFile(path, text))
        return records;
    std::string section;
    Record current;
    size_t pos = 0;
    // Closes the record being collected. One without fields is not stored, so a COUNT on the first
    // line or two headers in a row add no empty record.
    auto flush = [&] {
        if (!current.fields.empty()) {
            current.section = section;
            records.push_back(current);
        }
        current = Record();
    };
    // A last line without a newline sets pos to size + 1 and ends the loop; after a final newline
    // pos equals size, which gives one more empty line that is skipped.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos)
            nl = text.size();
        std::string line = trim(text.substr(pos, nl - pos));
        pos = nl + 1;
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            // The record takes its section name when it is flushed, so this has to come before the
            // name changes.
            flush();
            // In "[L = 20]" the bracket closes at 7, so six characters from 1 are taken: "L = 20".
            section = line.substr(1, line.find(']') - 1);
            continue;
        }
        // Only the first '=' splits the line; later ones belong to the value.
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = trim(line.substr(0, eq));
        // A record ends where the next begins: at its COUNT, or where a key
        // comes round again (blank lines also occur inside records).
        if (key == "COUNT" || current.has(key))
            flush();
        current.fields[key] = trim(line.substr(eq + 1));
    }
    flush();
    return records;
}

namespace {

// Holds the text by reference, so the text must outlive the parser. Once bad is set it stays set,
// and the tree built so far is thrown away by readJson.
struct Parser {
    const std::string& s;
    size_t i = 0;
    bool bad = false;

    // Past the end this gives NUL, which matches no expected character, so the callers can look
    // ahead without checking the length.
    char at(size_t k) const { return k < s.size() ? s[k] : '\0'; }

    void space()
    {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\r' || s[i] == '\t'))
            ++i;
    }
    // A parse error stops every loop: the cursor jumps to the end.
    void fail()
    {
        bad = true;
        i = s.size();
    }
    // The first character picks the kind, with a number as the last resort. Each branch leaves the
    // cursor just behind what it read.
    std::shared_ptr<Json> value()
    {
        space();
        auto v = std::make_shared<Json>();
        if (i >= s.size()) {
            fail();
            return v;
        }
        char c = s[i];
        if (c == '{') {
            v->kind = Json::Object;
            ++i;
            space();
            if (at(i) == '}') {
                ++i;
                return v;
            }
            while (!bad) {
                space();
                std::string key = str();
                space();
                if (at(i++) != ':')
                    fail();
                // If a key comes twice, the later value replaces the earlier one.
                v->members[key] = value();
                space();
                if (at(i) == ',') {
                    ++i;
                    continue;
                }
                if (at(i++) != '}')
                    fail();
                return v;
            }
            return v;
        }
        if (c == '[') {
            v->kind = Json::Array;
            ++i;
            space();
            if (at(i) == ']') {
                ++i;
                return v;
            }
            while (!bad) {
                v->items.push_back(value());
                space();
                if (at(i) == ',') {
                    ++i;
                    continue;
                }
                if (at(i++) != ']')
                    fail();
                return v;
            }
            return v;
        }
        if (c == '"') {
            v->kind = Json::String;
            v->text = str();
            return v;
        }
        if (s.compare(i, 4, "true") == 0) {
            v->kind = Json::Bool;
            v->boolean = true;
            i += 4;
            return v;
        }
        if (s.compare(i, 5, "false") == 0) {
            v->kind = Json::Bool;
            i += 5;
            return v;
        }
        // The node keeps its initial kind, which is Null already.
        if (s.compare(i, 4, "null") == 0) {
            i += 4;
            return v;
        }
        size_t start = i;
        while (i < s.size() && (isdigit((unsigned char)s[i]) || s[i] == '-' || s[i] == '+' || s[i] == '.' ||
                                s[i] == 'e' || s[i] == 'E'))
            ++i;
        if (start == i) {
            fail();
            return v;
        }
        v->kind = Json::Number;
        v->number = strtod(s.substr(start, i - start).c_str(), nullptr);
        return v;
    }
    // The cursor must stand on the opening quote and ends up behind the closing one.
    std::string str()
    {
        std::string out;
        if (at(i++) != '"') {
            fail();
            return out;
        }
        while (i < s.size() && s[i] != '"') {
            char c = s[i++];
            if (c == '\\') {
                char e = at(i++);
                switch (e) {
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'u': {
                    unsigned code = unsigned(strtoul(s.substr(i, 4).c_str(), nullptr, 16));
                    i += 4;
                    // Only the comments use escapes; ASCII is enough for them.
                    out += code < 0x80 ? char(code) : '?';
                    break;
                }
                // Quote, backslash and slash stand for themselves after a backslash.
                default:
                    out += e;
                }
            } else {
                out += c;
            }
        }
        ++i;
        return out;
    }
};

}  // namespace

const Json& Json::operator[](const std::string& key) const
{
    // A missing key gives a Null node of size 0, so a loop over its items does not run. Lookup by
    // index is stricter: it throws when out of range.
    static const Json none;
    auto it = members.find(key);
    return it == members.end() ? none : *it->second;
}

Json readJson(const std::string& path)
{
    std::string text;
    if (!readFile(path, text))
        return Json();
    Parser p{text};
    std::shared_ptr<Json> v = p.value();
    // Copies only the top node; the children are shared pointers and live on in the copy.
    return p.bad ? Json() : *v;
}

// The pointers lead into doc's nodes, so keep the document in a variable: with
// casesOf(readJson(path)) the tree is gone once the statement ends. Without "testGroups" the list
// is empty.
std::vector<WycheproofCase> casesOf(const Json& doc)
{
    std::vector<WycheproofCase> out;
    const Json& groups = doc["testGroups"];
    for (size_t g = 0; g < groups.size(); ++g) {
        const Json& tests = groups[g]["tests"];
        for (size_t t = 0; t < tests.size(); ++t)
            out.push_back({&groups[g], &tests[t]});
    }
    return out;
}

}  // namespace testvectors
