// main() of the OLE tests: OLE initialised on the test thread first, as the program
// does at start-up, then the tests.
#include <gtest/gtest.h>
#include <ole2.h>
#include <windows.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (FAILED(OleInitialize(nullptr))) {
        fprintf(stderr, "OleInitialize failed\n");
        return 1;
    }
    int rc = RUN_ALL_TESTS();
    OleUninitialize();
    return rc;
}
