/*
 * Answers a graph's queries from a flat number array through an index of sample starts. Replacing
 * the numbers rebuilds the index, which holds complete samples only, so a lookup that passes the
 * bounds check stays inside the array. Values are decoded on each request, not stored.
 */
#include "vuz/graph/array_graph_model.h"

#include "vuz/graph/graph_time.h"

IArrayGraphModel::~IArrayGraphModel()
{}

namespace {

class ArrayGraphModel : public IArrayGraphModel {
public:
    ArrayGraphModel(vector<int32_t> const& numbers, unsigned lines, IConvertor* convertor, uint64_t base,
                    uint64_t fixedMaximum, bool extended)
        : lineCount(lines), convertor(convertor), base(base), fixedMaximum(fixedMaximum), extended(extended)
    {
        // The line count and the extended flag must be set by now, since index() reads both.
        setNumbers(numbers);
    }

    void setNumbers(vector<int32_t> const& replacement) override
    {
        numbers = replacement;
        index();
    }

    unsigned getSampleCount() override { return samples.size(); }
    unsigned getLineCount() override { return lineCount; }

    Rect getRange() override
    {
        Rect range;
        // The right end is exclusive: three samples give the range 0 to 3.
        range.right = (int32_t)samples.size();
        return range;
    }

    uint64_t getMaximum() override
    {
        if (fixedMaximum != 0)
            return fixedMaximum;
        uint64_t largest = 0;
        for (uint32_t s = 0; s < samples.size(); s++)
            for (unsigned line = 0; line < lineCount; line++) {
                uint64_t v = getValue(line, s);
                if (v != GRAPH_NONE && v > largest)
                    largest = v;
            }
        // Doubles from 32 until the largest value fits: 100 gives 128, and no values give 32. At
        // most 57 doublings reach 2^62, so the shift cannot overflow to 0.
        uint64_t maximum = 32;
        for (int k = 0; k < 57 && maximum < largest; k++)
            maximum <<= 1;
        return maximum;
    }

    void setHistory(unsigned) override {}
    void setValue(unsigned, unsigned, uint64_t) override {}

    uint64_t getValue(unsigned line, unsigned sample) override
    {
        if (line >= lineCount || sample >= samples.size())
            return GRAPH_NONE;
        uint32_t at = samples[sample];
        int32_t v = numbers[at + 1 + line];
        if (extended && v < 0) {
            // The sample was indexed with its whole second block.
            uint32_t low = (uint32_t)numbers[at + lineCount + 1 + 1 + line];
            return base + (((uint64_t)((uint32_t)v & 0x7FFFFFFFu) << 31) | low);
        }
        // Read unsigned: a sign-extended -1 would be taken for "no value".
        return base + (uint32_t)v;
    }

    string formatValue(uint64_t value) override
    {
        if (!convertor)
            return string();
        // The base is taken off again, so it shifts the plotted height but not the text.
        uint64_t own = value - base;
        return convertor->format(&own);
    }

    string formatTime(unsigned sample) override
    {
        int64_t time = sample < samples.size() ? numbers[samples[sample]] : 0;
        return formatGraphMoment(time, "%b/%d/%Y %H:%M:%S");
    }

private:
    // Finds where each complete sample starts.
    void index()
    {
        // Extended example with one line: 10, 5, 20, -1, 20, 7, 30 gives starts 0 and 2. The -1
        // makes the second sample four numbers long, and the lone 30 is dropped.
        samples.clear();
        uint64_t step = (uint64_t)lineCount + 1;
        uint64_t n = numbers.size();
        uint64_t at = 0;
        while (at + step <= n) {
            bool wide = false;
            if (extended)
                for (unsigned line = 0; line < lineCount; line++)
                    if (numbers[(uint32_t)(at + 1 + line)] < 0)
                        wide = true;
            uint64_t size = wide ? 2 * step : step;
            // The second block is cut short, so nothing complete can follow.
            if (at + size > n)
                break;
            samples.push_back((uint32_t)at);
            at += size;
        }
    }

    vector<int32_t> numbers;
    vector<uint32_t> samples;  // start of each complete sample in numbers
    unsigned lineCount;
    Reference<IConvertor> convertor;
    uint64_t base;
    uint64_t fixedMaximum;
    bool extended;
};

}  // namespace

IArrayGraphModel* createArrayGraphModel(vector<int32_t> const& numbers, unsigned lines, IConvertor* convertor,
                                        uint64_t base, uint64_t fixedMaximum, bool extended)
{
    return new ArrayGraphModel(numbers, lines, convertor, base, fixedMaximum, extended);
}
