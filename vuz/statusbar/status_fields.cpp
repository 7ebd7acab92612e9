// Status bar fields: bookkeeping and layout.
#include "vuz/statusbar/status_fields.h"

#include "vuz/statusbar/status_text.h"

// Defined out of line although it does nothing, so the class's virtual destructor is emitted in
// this translation unit.
IStatusText::~IStatusText()
{}

// A fitWidth of -1 makes a new field share the width by weight; with every field at weight 6 the
// shares come out equal.
StatusField::StatusField() : key(0), color(0, 0, 0), weight(6), fitWidth(-1)
{}

// The pointer leads into the vector's storage, so adding or removing a field can invalidate it;
// the setters use it at once and never keep it.
StatusField* StatusFields::find(int32_t key)
{
    for (auto& f : fields)
        if (f.key == key)
            return &f;
    return nullptr;
}

// Duplicates are not checked: a second field with the same key is still laid out, but find and the
// setters reach only the first one until that is removed.
void StatusFields::add(int32_t key)
{
    StatusField f;
    f.key = key;
    fields.push_back(f);
}

bool StatusFields::remove(int32_t key)
{
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].key == key) {
            fields.erase(fields.begin() + i);
            return true;
        }
    return false;
}

// False means either an unknown key or an unchanged text, so a caller cannot tell the two apart.
bool StatusFields::setText(int32_t key, const string& text)
{
    StatusField* f = find(key);
    if (!f || f->text == text)
        return false;
    f->text = text;
    return true;
}

bool StatusFields::setColor(int32_t key, Color color)
{
    StatusField* f = find(key);
    if (!f || f->color == color)
        return false;
    f->color = color;
    return true;
}

bool StatusFields::setWeight(int32_t key, int32_t weight)
{
    StatusField* f = find(key);
    if (!f || f->weight == weight)
        return false;
    f->weight = weight;
    return true;
}

bool StatusFields::setFitWidth(int32_t key, int32_t width)
{
    StatusField* f = find(key);
    if (!f || f->fitWidth == width)
        return false;
    f->fitWidth = width;
    return true;
}

void StatusFields::setListener(int32_t key, EventListener* listener)
{
    if (StatusField* f = find(key))
        f->listener = listener;
}

// Compares before clearing, so a late removal of an old listener leaves a newer one in place.
void StatusFields::removeListener(int32_t key, EventListener* listener)
{
    StatusField* f = find(key);
    if (f && f->listener.get() == listener)
        f->listener = nullptr;
}

// Two passes: the first totals the fitted widths and the weights, the second places the fields.
// For an area from 0 to 300 with two fields of weight 6, then one fitted to 40, free is 300 - 42 -
// 15 = 243; the first field gets 6 * 243 / 12 + 4 = 125, the second spans 127 to 257 and the
// fitted one 259 to 299.
void StatusFields::layout(const Rect& client, const Insets& margins)
{
    Rect area = client;
    area.narrow(margins);
    uint32_t n = count();
    if (n == 0)
        return;
    // The fitted fields first: their widths and gaps come off the area.
    int64_t fitted = 0;
    // Starting at n, lastWeighted equals no index when every field is fitted.
    uint32_t weighted = 0, lastWeighted = n;
    int64_t sum = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const StatusField& f = fields[i];
        if (f.fitWidth >= 0) {
            // The 2 is the gap the second pass leaves after a field; the two must stay equal.
            fitted += f.fitWidth > 0 ? int64_t(f.fitWidth) + 2 : 0;
        } else {
            ++weighted;
            lastWeighted = i;
            sum += f.weight;
        }
    }
    int64_t free = int64_t(area.width()) - fitted - (6 * int64_t(weighted) + 3);
    if (free < 0)
        free = 0;
    int32_t x = area.left;
    for (uint32_t i = 0; i < n; ++i) {
        StatusField& f = fields[i];
        int32_t width;
        if (f.fitWidth >= 0) {
            width = f.fitWidth;
        } else if (i == lastWeighted) {
            // Up to the fitted fields after it.
            int64_t after = 0;
            for (uint32_t k = i + 1; k < n; ++k)
                after += fields[k].fitWidth > 0 ? int64_t(fields[k].fitWidth) + 2 : 0;
            // Takes what is left instead of a share, which also absorbs the rounding of the
            // earlier divisions. In a narrow bar this goes negative and is raised to 0 below.
            width = static_cast<int32_t>(int64_t(area.right) - 1 - after - x);
        } else if (sum == 0) {
            width = static_cast<int32_t>(uint64_t(free) / weighted) + 4;
        } else {
            width = static_cast<int32_t>(
                        uint32_t(uint64_t(uint32_t(f.weight)) * uint64_t(free) / uint32_t(sum))) +
                    4;
        }
        if (width < 0)
            width = 0;
        f.rect.left = x;
        f.rect.top = area.top;
        f.rect.right = x + width;
        f.rect.bottom = area.bottom;
        // An empty fitted field leaves x alone, while a weighted field squeezed to 0 still uses up
        // its gap.
        if (width > 0 || f.fitWidth < 0)
            x += width + 2;
    }
}

StatusField* StatusFields::hit(const Rect& client, Point p)
{
    // Rows near the top and bottom edges never hit: for a client from 0 to 20, y must lie between
    // 2 and 18.
    if (!(p.y > client.top + 1 && p.y < client.bottom - 1))
        return nullptr;
    for (auto& f : fields)
        if (f.rect.includes(p))
            return &f;
    return nullptr;
}
