/*
 * Stores the samples of a live graph as equally long lines that share one starting index. A write
 * first slides, restarts or extends that window so that the index fits, then stores the value; a
 * read only translates the index and answers GRAPH_NONE outside the window. The factories differ
 * only in the convertor that writes the values.
 */
#include "vuz/graph/sliding_graph_model.h"

#include "foundation/vector.h"
#include "vuz/convertor/composite.h"
#include "vuz/convertor/number.h"
#include "vuz/convertor/rate.h"
#include "vuz/graph/graph_time.h"

IGraphModel::~IGraphModel()
{}

namespace {

class SlidingGraphModel : public IGraphModel {
public:
    SlidingGraphModel(unsigned lineCount, IConvertor* convertor) : convertor(convertor)
    {
        lines.resize(lineCount);
    }

    unsigned getLineCount() override { return lines.size(); }

    Rect getRange() override
    {
        Rect range;
        range.left = (int32_t)first;
        range.right = (int32_t)(first + length());
        return range;
    }

    uint64_t getMaximum() override
    {
        uint64_t maximum = 0;
        // GRAPH_NONE is the largest uint64_t, so without the test a single missing sample would
        // set the scale. With no samples the maximum is 0.
        for (uint32_t i = 0; i < lines.size(); i++)
            for (uint32_t j = 0; j < lines[i].size(); j++)
                if (lines[i][j] != GRAPH_NONE && lines[i][j] > maximum)
                    maximum = lines[i][j];
        return maximum;
    }

    void setHistory(unsigned count) override
    {
        // The count is kept as asked and the minimum applied on use: a request for 100 still keeps
        // 300 samples.
        requested = count;
        uint32_t history = effectiveHistory();
        if (!lines.empty() && history < length())
            dropOldest(length() - history);
    }

    uint64_t getValue(unsigned line, unsigned index) override
    {
        if (line >= lines.size())
            return GRAPH_NONE;
        uint32_t position = index - first;  // an index before first wraps past the end
        if (index < first || position >= lines[line].size())
            return GRAPH_NONE;
        return lines[line][position];
    }

    string formatValue(uint64_t value) override { return convertor ? convertor->format(&value) : string(); }

    string formatTime(unsigned index) override { return formatGraphMoment(index, "%H:%M:%S"); }

    void setValue(unsigned line, unsigned index, uint64_t value) override
    {
        if (line >= lines.size())
            return;
        makeRoom(index);
        lines[line][index - first] = value;
    }

private:
    // Lines grow and shrink together, so the first one's size stands for all.
    uint32_t length() const { return lines.empty() ? 0 : lines[0].size(); }
    uint32_t effectiveHistory() const
    {
        return requested > GRAPH_MIN_HISTORY ? requested : GRAPH_MIN_HISTORY;
    }

    void dropOldest(uint32_t count)
    {
        for (uint32_t i = 0; i < lines.size(); i++)
            lines[i].erase(lines[i].begin(), lines[i].begin() + count);
        // Moving first along with the erase keeps the remaining samples at their old indices.
        first += count;
    }

    // Makes index a a position of every line. An index before first, or one so far
    // ahead that nothing of the kept samples would stay, starts the history over at a.
    void makeRoom(uint32_t a)
    {
        if (lines.empty() || lines[0].empty())
            first = a;
        uint64_t e = (uint32_t)(a - first);
        uint64_t history = effectiveHistory();
        if (e >= history) {
            // With history 300 and samples 100 to 399, index 400 drops one sample and first
            // becomes 101. Index 699 would need 400 to 699, which keeps nothing, so the lines are
            // emptied.
            if (e + 1 - length() >= history) {
                for (uint32_t i = 0; i < lines.size(); i++)
                    lines[i].clear();
                first = a;
                e = 0;
            } else {
                dropOldest((uint32_t)(e + 1 - history));
                e = history - 1;
            }
        }
        if (e >= length()) {
            // Skipped samples are filled with GRAPH_NONE in every line, which keeps the lines
            // equally long.
            uint32_t grow = (uint32_t)(e - length() + 1);
            for (uint32_t i = 0; i < lines.size(); i++)
                for (uint32_t j = 0; j < grow; j++)
                    lines[i].push_back(GRAPH_NONE);
        }
        setHistory(requested);
    }

    vector<vector<uint64_t>> lines;
    uint32_t first = 0;
    uint32_t requested = GRAPH_MIN_HISTORY;
    Reference<IConvertor> convertor;
};

}  // namespace

IGraphModel* createSlidingGraphModel(unsigned lines, IConvertor* convertor)
{
    return new SlidingGraphModel(lines, convertor);
}

IGraphModel* createSlidingGraphModel(unsigned lines, string const& postfix)
{
    return new SlidingGraphModel(lines,
                                 postfixConvertor(bigNumberConvertor(0, UINT64_MAX, UINT64_MAX), postfix));
}

IGraphModel* createDataRateGraphModel(unsigned lines)
{
    return new SlidingGraphModel(lines, bigBitrateConvertor());
}
