/*
 * Sounds the bell synchronously: the caller waits out the 50 ms.
 */
#include <windows.h>

#include "api/terminal/bell.h"

void terminalBeep()
{
    Beep(600, 50);
}
