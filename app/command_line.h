#pragma once
// The program's arguments read into the start message. The system's part (opening
// a file to see whether an argument names one, reading a handed-over start message
// from standard input) comes through ICommandLineHost, so the reading itself has no
// platform in it.
#include "api/message/message.h"
#include "foundation/export.h"
#include "foundation/string.h"
#include "foundation/vector.h"

class RUVELO_EXPORT ICommandLineHost {
public:
    virtual ~ICommandLineHost() {}
    // True when the argument names a file that opens; fullPath is then its full path,
    // or empty when none could be formed.
    virtual bool openExisting(const string& argument, string* fullPath) = 0;
    // The start message a parent copy writes to standard input; empty on failure.
    virtual nv::message readHandoff() = 0;
};

enum CommandLineOutcome {
    COMMAND_LINE_GO,       // start up with the start message
    COMMAND_LINE_HELP,     // text is the usage line: write it to standard output, exit 0
    COMMAND_LINE_UNKNOWN,  // text is the complaint: write it to standard error, exit 1
};

struct CommandLineResult {
    CommandLineOutcome outcome;
    string text;  // without a line end
};

// args: the arguments after the program's name, in UTF-8.
RUVELO_EXPORT CommandLineResult parseArguments(const vector<string>& args, nv::message& start,
                                               ICommandLineHost& host);
RUVELO_EXPORT string usageLine();
