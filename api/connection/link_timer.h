#pragma once
// The link's timers come from the toolkit's timer manager (a hidden window that
// receives WM_TIMER). The platform-free pieces of the link see only the
// manager's entry points; host tests link a manual clock behind the same ones.
#include "vuz/window/timer.h"
