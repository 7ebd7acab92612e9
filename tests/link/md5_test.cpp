// MD5 against the RFC 1321 test suite, and the legacy login's response.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

#include "api/connection/md5.h"

namespace {

// Goes by length and not by a terminator, since a digest may contain zero bytes. The cast matters
// where char is signed: 0x80 would otherwise print as ffffff80 and be cut off by the buffer.
std::string hex(const string& s)
{
    std::string out;
    char b[3];
    for (uint32_t i = 0; i < s.length(); ++i) {
        snprintf(b, sizeof b, "%02x", (unsigned char)s.c_str()[i]);
        out += b;
    }
    return out;
}

// A piece of 0 feeds the text in one call; otherwise it goes in steps, the last one shorter. An
// empty text in pieces makes no update call at all.
std::string md5(const std::string& text, size_t piece = 0)
{
    MD5Context c;
    if (piece == 0) {
        c.update(text.data(), (uint32_t)text.size());
    } else {
        for (size_t off = 0; off < text.size(); off += piece)
            c.update(text.data() + off, (uint32_t)std::min(piece, text.size() - off));
    }
    return hex(c.final());
}

TEST(MD5, Rfc1321Suite)
{
    struct {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(c.digest, md5(c.text)) << c.text;
        // The same digest whatever the pieces the bytes come in.
        EXPECT_EQ(c.digest, md5(c.text, 1)) << c.text;
        // Pieces of 63 stop one byte short of MD5's 64-byte block, so the 80-character text
        // crosses the block limit inside its second piece.
        EXPECT_EQ(c.digest, md5(c.text, 63)) << c.text;
    }
}

TEST(MD5, LegacyResponseForAnEmptyPassword)
{
    const unsigned char challenge[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    MD5Context c;
    unsigned char zero = 0;
    // The response covers a zero byte, the password and the challenge. With an empty password that
    // is 17 bytes, and the update of length 0 must change nothing.
    c.update(&zero, 1);
    c.update("", 0);
    c.update(challenge, 16);
    std::string viaPieces = hex(c.final());
    // Built by count, because a string made from the literal "\0" would be empty.
    std::string whole(1, '\0');
    whole.append((const char*)challenge, 16);
    EXPECT_EQ(md5(whole), viaPieces);
}

}  // namespace
