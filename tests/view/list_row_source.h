#pragma once
// A row source for list editor tests and benchmarks: u32 elements edited as numbers.
#include "foundation/vector.h"
#include "vuz/convertor/number.h"
#include "vuz/view/multi_view.h"
#include "vuz/view/text_view.h"

class NumberRows : public IListRowSource {
public:
    IView* createRowView(void* element) override
    {
        return textView(string("Port"), element, numberConvertor(10, 0, 65535, 0, 0), 6, 1);
    }
    void* scratchList() override { return &scratch; }
    vector<unsigned int> scratch;
};
