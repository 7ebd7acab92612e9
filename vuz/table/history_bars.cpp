// The history-bars column: the latest values of an array field as small bars, newest at
// the right, each coloured by the threshold it stays below.
#include <stdio.h>

#include "foundation/stream.h"
#include "vuz/table/table_column.h"

// Shows the recent history of an array field as small coloured bars, handed to the caller as
// rectangles. The base answer is false with no bars added; the column class below overrides it.
// Its methods reach the array through one accessor that gives null for an unsuitable field or
// object, so such cells simply count as empty. Text and bars start from the end of the array,
// sorting from its beginning.
bool ITableColumn::historyBars(IBase*, const Rect&, std::vector<CellBar>&)
{
    return false;
}

namespace {

class HistoryBarsColumn : public ITableColumn {
public:
    HistoryBarsColumn(const member& field, int32_t offset, uint32_t maximum, const int32_t* thresholds,
                      const Color* colours, uint32_t count)
        : field(field), offset(offset), maximum(maximum)
    {
        wrongType = field.type != mbr_type_Array;
        if (wrongType)
            cout << "table: a history-bars column needs an array field" << endl;
        // Pairs are copied, so the caller's arrays need not outlive the call.
        for (uint32_t i = 0; i < count && thresholds && colours; ++i) {
            this->thresholds.push_back(thresholds[i]);
            this->colours.push_back(colours[i]);
        }
        // historyBars uses colours.back(), so there must be at least one colour.
        if (this->colours.empty())
            this->colours.push_back(Color(63, 187, 239));
    }

    const vector<unsigned int>* values(IBase* o) const
    {
        if (wrongType || !o)
            return nullptr;
        const void* record = o->cast(CAST_RECORD);
        // The field's offset counts from the record if the object supplies one, otherwise from the
        // object itself.
        if (!record)
            record = o;
        return reinterpret_cast<const vector<unsigned int>*>(static_cast<const char*>(record) + field.offset);
    }
    uint32_t size(IBase* o) const
    {
        const vector<unsigned int>* v = values(o);
        return v ? v->size() : 0;
    }

    bool isAlwaysShown() override { return false; }
    bool isSet(IBase* o) override { return size(o) != 0; }
    string getText(IBase* o) override
    {
        uint32_t n = size(o);
        if (n == 0)
            return string();
        char text[16];
        snprintf(text, sizeof text, "%d", static_cast<int>(static_cast<int32_t>((*values(o))[n - 1])));
        return string(text);
    }
    // Element by element as unsigned numbers; a proper prefix comes first.
    bool less(IBase* a, IBase* b) override
    {
        uint32_t na = size(a), nb = size(b);
        for (uint32_t i = 0; i < na && i < nb; ++i) {
            unsigned int x = (*values(a))[i], y = (*values(b))[i];
            if (x != y)
                return x < y;
        }
        return na < nb;
    }
    IEventSource* changeSource() override { return nullptr; }
    int32_t category(IBase*) override { return -1; }
    string categoryName(IBase*) override { return string(); }
    string tooltipText(IBase*, bool) override { return string(); }

    bool historyBars(IBase* o, const Rect& cell, std::vector<CellBar>& bars) override
    {
        uint32_t n = size(o);
        int32_t room = cell.height() - 2;
        // Takes every second element from the newest back: of five elements, those at 4, 2 and 0.
        for (uint32_t k = 0; 2 * k < n; ++k) {
            // Bars are 3 wide with a gap of 1: a right edge of 100 gives left edges 97, 93, 89.
            int32_t left = cell.right - 3 - 4 * static_cast<int32_t>(k);
            if (left < cell.left)
                break;
            // Added in 64 bits, so a large offset cannot overflow.
            int64_t c = int64_t(offset) + static_cast<int32_t>((*values(o))[n - 1 - 2 * k]);
            Color colour = colours.back();
            // The first threshold above the value wins, so they belong in ascending order; a value
            // below none of them keeps the last colour.
            for (size_t t = 0; t < thresholds.size(); ++t)
                if (c < thresholds[t]) {
                    colour = colours[t];
                    break;
                }
            int64_t v = c < 0 ? 0 : c > int64_t(maximum) ? int64_t(maximum) : c;
            // A maximum of 0 has nothing to scale by: every bar is the smallest one.
            int64_t height = maximum == 0 || room <= 0 ? 1 : v * room / int64_t(maximum);
            // Small values stay visible: with room 18 and maximum 100, 50 gives 9, but 5 gives 0
            // and is raised to 1.
            if (height < 1)
                height = 1;
            CellBar bar;
            bar.rect.left = left;
            bar.rect.right = left + 3;
            bar.rect.bottom = cell.bottom - 1;
            bar.rect.top = bar.rect.bottom - static_cast<int32_t>(height);
            bar.colour = colour;
            bars.push_back(bar);
        }
        return true;
    }

private:
    member field;
    int32_t offset;
    uint32_t maximum;
    std::vector<int32_t> thresholds;
    std::vector<Color> colours;
    bool wrongType;
};

}  // namespace

ITableColumn* historyBarsColumn(const member& field, int32_t offset, uint32_t maximum,
                                const int32_t* thresholds, const Color* colours, uint32_t count)
{
    return new HistoryBarsColumn(field, offset, maximum, thresholds, colours, count);
}
