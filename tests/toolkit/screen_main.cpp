// main() of the screen tests. Under Wine, tools/ns.sh puts every program on a
// virtual desktop ("ruvelo", 1280x1024): its windows are not handed to an X
// window manager, so focus and activation behave as on Windows. A run outside
// it still works but focus-dependent results may differ: say so up front.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

// Wine (like 64-bit Windows) swallows a fault inside a window procedure called from the
// system ("KiUserCallbackDispatcher ignoring exception") and the program goes on with
// whatever the fault left behind. Every access violation is reported here as it
// happens, and the program fails at its end: a fault in a test program is a fault.
volatile LONG faults;

LONG CALLBACK onFault(EXCEPTION_POINTERS* p)
{
    if (p->ExceptionRecord->ExceptionCode != EXCEPTION_ACCESS_VIOLATION)
        return EXCEPTION_CONTINUE_SEARCH;
    InterlockedIncrement(&faults);
    const CONTEXT* c = p->ContextRecord;
    // At a call through a null pointer the return address is on top of the stack.
    void* const* sp = reinterpret_cast<void* const*>(c->Rsp);
    fprintf(stderr, "screen tests: access violation at %p (%s %p), this %p, top of stack %p %p %p\n",
            reinterpret_cast<void*>(c->Rip), p->ExceptionRecord->ExceptionInformation[0] ? "writing" : "reading",
            reinterpret_cast<void*>(p->ExceptionRecord->ExceptionInformation[1]), reinterpret_cast<void*>(c->Rcx),
            sp[0], sp[1], sp[2]);
    fflush(stderr);
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

int main(int argc, char** argv)
{
    AddVectoredExceptionHandler(1, onFault);
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    if (ntdll && GetProcAddress(ntdll, "wine_get_version")) {
        char name[128] = "";
        DWORD got = 0;
        GetUserObjectInformationA(GetThreadDesktop(GetCurrentThreadId()), UOI_NAME, name, sizeof name, &got);
        if (strcmp(name, "ruvelo") != 0)
            fprintf(stderr,
                    "screen tests: not on the virtual desktop (on \"%s\"); run them through tools/ns.sh\n",
                    name);
    }
    testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    if (faults) {
        fprintf(stderr, "screen tests: %ld access violation(s) above: failing\n", static_cast<long>(faults));
        rc = 1;
    }
    return rc;
}
