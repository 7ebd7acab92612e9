#pragma once
// BigNum values written as hexadecimal text, the way the fixtures and the
// published vectors give them: the tests build their operands and compare
// their results in that one form.
#include <string>

#include "crypto/bignum.h"
#include "vectors.h"

namespace testvectors {

// Big-endian hex of any length; an odd digit count gets its leading zero.
inline BigNum num(std::string hexText)
{
    if (hexText.size() % 2)
        hexText = "0" + hexText;
    Bytes b = hex(hexText);
    return BigNum::fromBytes(b.data(), uint32_t(b.size()));
}

// Lower-case hex without leading zeros; "0" for zero.
inline std::string text(const BigNum& n)
{
    vector<unsigned char> b = BigNum::toBytes(n);
    std::string s = toHex(b.begin(), b.size());
    size_t nz = s.find_first_not_of('0');
    return nz == std::string::npos ? "0" : s.substr(nz);
}

}  // namespace testvectors
