// Program entry. For now it starts, logs and ends; the application shell grows here.
#include <windows.h>
#include <ole2.h>

#include <cstdio>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    // OLE first, before any window exists: copy, paste and drag and drop then work in
    // the very first window the user sees.
    HRESULT ole = OleInitialize(nullptr);
    if (FAILED(ole))
        std::fprintf(stdout, "OleInitialize failed hr=%08lx\n", (unsigned long)ole);
    std::fputs("exiting\n", stdout);
    std::fflush(stdout);
    if (SUCCEEDED(ole))
        OleUninitialize();
    ExitProcess(0);
}
