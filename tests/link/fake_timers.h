#pragma once
// A manual clock behind the link's timer entry points, for tests that need no
// message loop: time moves only when the test advances it.
#include <stdint.h>

#include "foundation/listener.h"

void advanceFakeTime(uint32_t ms);
uint32_t fakeTimerCount();
void resetFakeTimers();
