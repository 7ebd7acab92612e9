// Kept apart from the window code: the COM headers declare names the toolkit's own
// headers use too.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include "app/connect/open_browser.h"

void openInBrowser(const string& address)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    ShellExecuteA(nullptr, "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}
