/*
 * Prints where a check failed, then either aborts the process or returns.
 */
#include "foundation/assert.h"
#include "foundation/stream.h"

void assertFailed(const char* file, int line)
{
    cout << "ASSERT in " << file << ":" << line << endl;
    abortProcess();
}

void assertLogged(const char* file, int line)
{
    cout << "ASSERT in " << file << ":" << line << endl;
}
