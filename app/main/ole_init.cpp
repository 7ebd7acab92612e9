#include "app/main/ole_init.h"

#include <windows.h>
#include <ole2.h>

#include "foundation/stream.h"

void initOleForMainWindow()
{
    // The program's entry has initialised OLE already; a second call answers S_FALSE.
    HRESULT result = OleInitialize(nullptr);
    if (FAILED(result))
        cout << "OleInitialize FAILED" << endl;
}
