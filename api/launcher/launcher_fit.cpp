/*
 * Computes row layout from plain numbers and keeps no state between calls. Row positions and fit
 * counts allow for the two pixels above the first row, and a row height of zero or less never
 * reaches a division.
 */
#include "api/launcher/launcher_fit.h"

LauncherPlan planLauncher(const vector<LauncherRowInfo>& rows, unsigned moreCount, int clientHeight,
                          int rowHeight)
{
    LauncherPlan plan;
    int n = (int)rows.size() + 1;  // with "More"
    int fit = rowHeight > 0 ? (clientHeight - 2) / rowHeight : 0;
    plan.moreVisible = fit < n - 1;
    if (plan.moreVisible)
        --fit;
    for (uint32_t i = 0; i < rows.size(); ++i)
        plan.rootVisible.push_back(true);
    for (unsigned i = 0; i < moreCount; ++i)
        plan.moreChildVisible.push_back(false);
    int j = 0;
    for (int i = (int)rows.size() - 1; i >= 0; --i) {
        if (rows[i].group)
            continue;
        // Entries leave from the end, and groups still take up room in n. With 7 plain rows and
        // space for 5, fit drops to 4 for "More": the last three hide and the first four stay.
        bool visible = n - 1 - j <= fit;
        plan.rootVisible[i] = visible;
        int k = (int)moreCount - 1 - j;
        if (k >= 0)
            plan.moreChildVisible[k] = !visible && !rows[i].emptyText;
        ++j;
    }
    return plan;
}

int launcherRowCount(unsigned rootChildren, unsigned moreChildren, int availableHeight, int rowHeight,
                     int margin)
{
    int rows = (int)rootChildren;
    if (availableHeight >= 0 && rowHeight > 0 && rows * rowHeight + margin > availableHeight) {
        int fixed = (int)rootChildren - (int)moreChildren;
        int fits = (availableHeight - margin) / rowHeight;
        rows = fixed > fits ? fixed : fits;
        if (rows < 0)
            rows = 0;
    }
    return rows;
}

int launcherRowAt(int y, int rowHeight)
{
    if (y <= 1 || rowHeight <= 0)
        return -1;
    return (y - 2) / rowHeight;
}
