#pragma once
// What a table's filter bar asks of the table that owns it (kept apart from the bar's
// widgets, so the table's header stays free of them).
#include <vector>

#include "foundation/export.h"
#include "vuz/table/table_model.h"

// What the bar asks of the table that owns it.
class RUVELO_EXPORT FilterBarHost {
public:
    virtual ~FilterBarHost();
    // The bar's size changed: lay the table out again.
    virtual void filterBarResized() = 0;
    // The collected conditions replace the applied ones (the model hands those of
    // source 0 to the primary source and refreshes).
    virtual void filterBarApply(const std::vector<AppliedCondition>& conditions) = 0;
    // Loaded rows: show the bar, lay the table out and apply.
    virtual void filterBarShowAndApply() = 0;
};
