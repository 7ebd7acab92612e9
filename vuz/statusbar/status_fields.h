#pragma once
// The fields of a status bar without the window: keys, texts, colours, weights, their
// layout across the bar and hit testing. The bar window (status_bar.h) paints them.
#include <stdint.h>

#include <vector>

#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/geometry.h"
#include "foundation/listener.h"
#include "foundation/string.h"

struct RUVELO_EXPORT StatusField {
    int32_t key;
    string text;
    Color color;
    int32_t weight;
    Rect rect;
    Reference<EventListener> listener;
    StatusField();
};

class RUVELO_EXPORT StatusFields {
public:
    // The first field with the key, or null.
    StatusField* find(int32_t key);
    void add(int32_t key);
    // False when no field has the key.
    bool remove(int32_t key);
    void removeAll() { fields.clear(); }
    // Each returns true when something changed (the bar then repaints).
    bool setText(int32_t key, const string& text);
    bool setColor(int32_t key, Color color);
    bool setWeight(int32_t key, int32_t weight);
    void setListener(int32_t key, EventListener* listener);
    void removeListener(int32_t key, EventListener* listener);

    // Places the fields left to right in the client area narrowed by the margins. Each
    // field but the last gets weight x free / (sum of weights) + 4; with every weight 0
    // the free width is shared equally instead of dividing by zero.
    void layout(const Rect& client, const Insets& margins);
    // The field under a point of the client area, or null.
    StatusField* hit(const Rect& client, Point p);

    uint32_t count() const { return static_cast<uint32_t>(fields.size()); }
    StatusField& at(uint32_t i) { return fields[i]; }

private:
    std::vector<StatusField> fields;
};
