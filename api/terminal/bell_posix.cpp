#include "api/terminal/bell.h"

// The host build has no speaker to drive; the bell is only heard on Windows.
void terminalBeep()
{}
