#pragma once
// Catches what the code under test writes to the debug log, for the length of a scope.

#include <string>

#include "foundation/stream.h"
#include "foundation/string.h"

class LogCapture {
public:
    LogCapture() : saved_(cout.rdbuf()), buffer_(stringbuf::out) { cout.init(&buffer_); }
    ~LogCapture() { cout.init(saved_); }
    std::string text() const
    {
        string s = buffer_.str();
        return std::string(s.c_str(), s.length());
    }

private:
    streambuf* saved_;
    stringbuf buffer_;
};
