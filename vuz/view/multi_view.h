#pragma once
// The list editor view: a list value edited as a column of rows in the form, one row
// per element, each holding the editor of one element with "Remove value" and "Add new
// value" buttons. It reads and writes the list only through an element accessor, keeps
// its own copy of every element, and enforces a minimum and a maximum count.
#include <stdint.h>

#include "foundation/export.h"
#include "vuz/convertor/accessor.h"
#include "vuz/convertor/convertor.h"
#include "vuz/view/view.h"
#include "vuz/view/view_factories.h"

// What the caller provides: a view for one element, and a scratch list of the same type
// that serves as the view's current value.
class RUVELO_EXPORT IListRowSource : public virtual IBase {
public:
    ~IListRowSource() override;
    // A new view (count 0) editing the element in the given storage block.
    virtual IView* createRowView(void* element) = 0;
    virtual void* scratchList() = 0;
};

