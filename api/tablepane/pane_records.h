#pragma once
// Where a tabbed table window keeps its panes' layouts: each pane in a settings record
// of its own, whose ids the window's record lists under "panes" (4 bytes each, in pane
// order), and the selected tab under "active". Platform-free.
#include <vector>

#include "foundation/export.h"

class IMessage;
class IPersistent;

// Saves every pane into its record (an existing one by the listed id, else a new one),
// lists the ids and stores the selected tab. A list that was longer than the panes (a
// window that lost panes) is cut, and the records of the ids cut are removed, so the
// settings file does not keep them for ever.
RUVELO_EXPORT void saveTabbedPanes(IMessage* record, const std::vector<IPersistent*>& panes, int selectedTab,
                                   unsigned flags);
// Lets each pane load from its listed record when that still exists (extra ids are
// ignored). Returns the tab to select, -1 when "active" is missing or not 4 bytes.
RUVELO_EXPORT int loadTabbedPanes(IMessage* record, const std::vector<IPersistent*>& panes);
