#pragma once
// A web address typed into Connect To opens in the system's browser.
#include "foundation/string.h"

void openInBrowser(const string& address);
