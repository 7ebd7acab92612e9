/*
 * Keeps settings entries in a map ordered by key and turns them into bytes and back in two
 * unrelated layouts. pack and unpack work on memory and rely on the buffer length to find the end;
 * write and read work on an open FILE and stop at a zero length. The two pairs share nothing but
 * the map, so a record filled from one layout can be stored in the other. Reading adds to what the
 * map already holds, since neither reader empties it first.
 */
#include "vuz/persist/message.h"

#include <cstring>

#include "foundation/map.h"
#include "foundation/stream.h"

IMessage::~IMessage()
{}

namespace {

class Message : public IMessage {
public:
    // read depends on insert leaving a present key alone: of two entries with the same key in a
    // file, the first wins. unpack goes through set, so there the last one wins.
    void add(string const& key, string const& value) override { entries.insert(key, value); }

    string* get(string const& key) override { return entries.get(key); }

    void remove(string const& key) override { entries.erase(key); }

    void set(string const& key, string const& value) override { entries[key] = value; }

    unsigned pack(unsigned char* buffer, unsigned size) override
    {
        unsigned pos = 0;
        for (Node* n = entries.begin(); n != entries.end(); n = Entries::next(n)) {
            unsigned k = n->key.size(), v = n->value.size();
            // An entry too long for its length fields is dropped and packing goes on, while one
            // that lacks room below gives up the whole record.
            if (k > MESSAGE_MAX_KEY || v > MESSAGE_MAX_VALUE) {
                cout << "WARNING: settings entry " << n->key.substr(0, 64) << " too long to keep (" << v
                     << " bytes), skipped" << endl;
                continue;
            }
            // 64-bit sum: a size near 4 GiB must not wrap into "fits".
            if ((uint64_t)pos + k + v + 3 >= size) {
                cout << "ERROR: settings record does not fit its buffer at " << n->key << " (" << v
                     << " bytes)" << endl;
                return MESSAGE_PACK_FAILED;
            }
            // The entry takes k + v + 3 bytes. A 2-byte key with a 4-byte value needs 9, so it
            // fits a buffer of 10 but is refused in one of 9.
            buffer[pos++] = (unsigned char)k;
            memcpy(buffer + pos, n->key.data(), k);
            pos += k;
            buffer[pos++] = (unsigned char)(v >> 8);
            buffer[pos++] = (unsigned char)v;
            memcpy(buffer + pos, n->value.data(), v);
            pos += v;
        }
        return pos;
    }

    bool unpack(unsigned char const* data, unsigned length) override
    {
        unsigned pos = 0;
        for (;;) {
            if (pos >= length)
                return false;
            unsigned k = data[pos++];
            // pos is at most length here, so the subtraction cannot wrap. The test covers the key
            // and the two length bytes behind it, which are then read without a further check.
            if (length - pos < k + 2u)
                return false;
            string key((char const*)data + pos, k);
            pos += k;
            unsigned v = (unsigned)data[pos] << 8 | data[pos + 1];
            pos += 2;
            if (length - pos < v)
                return false;
            set(key, string((char const*)data + pos, v));
            pos += v;
            // Success needs an entry that ends exactly on the last byte; anything left over is
            // parsed as another entry.
            if (pos == length)
                return true;
        }
    }

    unsigned write(FILE* file) override
    {
        unsigned total = 0;
        for (Node* n = entries.begin(); n != entries.end(); n = Entries::next(n)) {
            unsigned k = n->key.size(), v = n->value.size();
            if (k > MESSAGE_MAX_KEY || (uint64_t)k + v + 1 > MESSAGE_MAX_ENTRY) {
                cout << "WARNING: settings entry " << n->key.substr(0, 64) << " too long to keep (" << v
                     << " bytes), skipped" << endl;
                continue;
            }
            // len counts the key length byte too, so it is at least 1 even for an empty key and
            // value and cannot be mistaken for the terminator. A 2-byte key and a 4-byte value
            // give len 7 and take 9 bytes in the file.
            unsigned len = k + v + 1;
            unsigned char head[3] = {(unsigned char)len, (unsigned char)(len >> 8), (unsigned char)k};
            if (fwrite(head, 1, 3, file) != 3 || (k && fwrite(n->key.data(), 1, k, file) != k) ||
                (v && fwrite(n->value.data(), 1, v, file) != v))
                return 0;
            total += len + 2;
        }
        unsigned char end[2] = {0, 0};
        if (fwrite(end, 1, 2, file) != 2)
            return 0;
        // An empty record still yields 2, which leaves 0 free to mean failure.
        return total + 2;
    }

    unsigned read(FILE* file) override
    {
        unsigned count = 0;
        string key, value, entry;
        for (;;) {
            if (feof(file))
                return count;
            unsigned char head[2];
            // feof turns true only after a read has run past the end, so a file that ends cleanly
            // between records is noticed here, with count still 0.
            if (fread(head, 1, 2, file) != 2) {
                if (!feof(file))
                    cout << "len read failed" << endl;
                // A lone byte at the very end is as cut off as any other entry.
                return count;
            }
            unsigned len = head[0] | (unsigned)head[1] << 8;
            if (len == 0)
                return count + 2;
            // The key length, key and value in one read: the entry length bounds
            // it (at most 64 KiB), and a short read tells which part was cut.
            entry.resize(len);
            unsigned got = (unsigned)fread(entry.data(), 1, len, file);
            if (got == 0) {
                cout << "keyLen read failed" << endl;
                return count;
            }
            unsigned k = (unsigned char)entry[0];
            // The key shares len with its own length byte: with len 7 it can have at most 6 bytes.
            if (k >= len) {
                // The rest of the entry is skipped; a cut one ends the stream.
                cout << "bad record - skipping" << endl;
                if (got < len)
                    return count;
                continue;
            }
            if (got < len) {
                // got includes the key length byte, so got - 1 bytes of key and value arrived.
                cout << (got - 1 < k ? "key read failed" : "value read failed") << endl;
                return count;
            }
            key.assign(entry.data() + 1, k);
            value.assign(entry.data() + 1 + k, len - k - 1);
            add(key, value);
            count += len + 2;
        }
    }

    void dump(ostream& out) override
    {
        for (Node* n = entries.begin(); n != entries.end(); n = Entries::next(n))
            out << n->key << "=#" << n->value.size() << endl;
    }

private:
    typedef map<string, string> Entries;
    typedef Entries::node Node;

    Entries entries;
};

}  // namespace

IMessage* createMessage()
{
    return new Message;
}
