#pragma once
// The launcher column's arithmetic, kept free of windows so that it runs in both
// builds: how many rows the column asks for, which of the root's entries fit in the
// height it was given and which of them move into "More", and which row a point is on.
#include <stdint.h>

#include "foundation/export.h"
#include "foundation/vector.h"

// One child of the root as the plan sees it ("More" is not among them: it is always
// the root's last child and is planned apart).
struct LauncherRowInfo {
    bool group;      // groups always stay in the root
    bool emptyText;  // a gap row: never copied into "More"
};

struct LauncherPlan {
    bool moreVisible = false;
    // Per child of the root before "More".
    vector<bool> rootVisible;
    // Per child of "More", which holds a copy of every entry that is no group, in the
    // root's order.
    vector<bool> moreChildVisible;
};

// rows: the root's children before "More"; moreCount: the children of "More";
// clientHeight and rowHeight in pixels. A "More" child is matched from the end with
// the root's entries that are no group, as both lists hold them in the same order.
RUVELO_EXPORT LauncherPlan planLauncher(const vector<LauncherRowInfo>& rows, unsigned moreCount,
                                        int clientHeight, int rowHeight);

// The number of rows the main launcher asks room for: every child of the root (with
// "More"), or, when the available height (-1: none) is too short, the larger of the
// rows that cannot move into "More" and the rows that fit, never below 0.
RUVELO_EXPORT int launcherRowCount(unsigned rootChildren, unsigned moreChildren, int availableHeight,
                                   int rowHeight, int margin);

// The visible row at a client y (rows start at y 2); -1 above the first row.
RUVELO_EXPORT int launcherRowAt(int y, int rowHeight);
