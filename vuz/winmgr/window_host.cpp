/*
 * Supplies the window host interface with its empty out-of-line destructor.
 */
#include "vuz/winmgr/window_host.h"

IWindowHost::~IWindowHost()
{}
