// Feeds arbitrary numbers to the history-array graph model, plain and extended, with
// the line count from the first byte, and reads every value, time and the maximum.
// Run: tools/fuzz.sh fuzz_graph_array 300

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "vuz/convertor/number.h"
#include "vuz/graph/array_graph_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    unsigned lines = data[0] & 7;
    vector<int32_t> numbers;
    for (size_t at = 1; at + 4 <= size; at += 4) {
        int32_t v;
        memcpy(&v, data + at, 4);
        numbers.push_back(v);
    }
    for (int extended = 0; extended < 2; extended++) {
        Reference<IArrayGraphModel> model = createArrayGraphModel(
            numbers, lines, bigNumberConvertor(0, UINT64_MAX, UINT64_MAX), 0, 0, extended != 0);
        Rect range = model->getRange();
        for (int s = range.left; s <= range.right; s++) {
            for (unsigned line = 0; line <= lines; line++)
                model->formatValue(model->getValue(line, s));
            model->formatTime(s);
        }
        model->getMaximum();
    }
    return 0;
}
