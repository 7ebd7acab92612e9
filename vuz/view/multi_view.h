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

// What the caller provides: a view for one element, and a scratch list of the same type
// that serves as the view's current value.
class RUVELO_EXPORT IListRowSource : public virtual IBase {
public:
    ~IListRowSource() override;
    // A new view (count 0) editing the element in the given storage block.
    virtual IView* createRowView(void* element) = 0;
    virtual void* scratchList() = 0;
};

// minimum -1: none. maximum 0: no upper limit and no buttons. presence (may be null): 1
// shows the list, any other value shows no rows, 2 also shows the presence
// convertor's text of the byte in the header.
RUVELO_EXPORT IView* multiView(string const& name, void* value, IArrayAccessor* accessor,
                               IListRowSource* rows, int32_t minimum, int32_t maximum, bool autoHide,
                               unsigned char* presence, IConvertor* presenceConvertor);

// The number of rows a list editor view shows (tests and tools); -1 for other views.
RUVELO_EXPORT int32_t multiViewRowCount(IView* view);
// The view of one row, or null.
RUVELO_EXPORT IView* multiViewRow(IView* view, uint32_t index);
// Adds a row at the index or removes the row there, as the user's buttons and keys do.
RUVELO_EXPORT void multiViewAddRow(IView* view, uint32_t index);
RUVELO_EXPORT void multiViewRemoveRow(IView* view, uint32_t index);
