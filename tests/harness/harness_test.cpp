// A crashing child must end quickly with a failure status: proves that a crashing
// test program fails its test instead of hanging the run on a debugger or dialog.
#include <gtest/gtest.h>
#include <chrono>
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <windows.h>

// Starts the crasher with one word as its argument and reduces its end to an int. On Windows that
// is the exit code, with -1000 for a failed start and -2000 for a child still running after 20 s;
// elsewhere it is the raw wait status from system. So the first test compares only with 0 and
// -2000, while the second decodes the status before it expects 3.
static int runChild(const std::string& how)
{
    std::string cmd = std::string("\"") + CRASHER_PATH + "\" " + how;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return -1000;
    DWORD waited = WaitForSingleObject(pi.hProcess, 20000);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    if (waited != WAIT_OBJECT_0)
        TerminateProcess(pi.hProcess, 99);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return waited == WAIT_OBJECT_0 ? static_cast<int>(code) : -2000;
}
#else
#include <sys/wait.h>
static int runChild(const std::string& how)
{
    std::string cmd =
        std::string("ASAN_OPTIONS=handle_segv=1 \"") + CRASHER_PATH + "\" " + how + " 2>/dev/null";
    int st = std::system(cmd.c_str());
    return st;
}
#endif

TEST(Harness, CrashingChildFailsFast)
{
    for (const char* how : {"abort", "segv"}) {
        auto t0 = std::chrono::steady_clock::now();
        int code = runChild(how);
        double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        EXPECT_NE(code, 0) << how;
        EXPECT_NE(code, -2000) << how << ": child hung";
        // Tighter than the 20 s wait in runChild: a child that ends after 17 s still fails here,
        // although its code was read.
        EXPECT_LT(secs, 15.0) << how;
    }
}

TEST(Harness, ExitCodeIsSeen)
{
    int code = runChild("exit");
#ifdef _WIN32
    EXPECT_EQ(code, 3);
#else
    EXPECT_TRUE(WIFEXITED(code) && WEXITSTATUS(code) == 3);
#endif
}
