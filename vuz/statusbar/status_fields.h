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
    // The width the field's text needs when the field fits its text, else -1 (the field
    // takes its share of the width by weight).
    int32_t fitWidth;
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
    // Makes the field as wide as its text needs (width, 0 for an empty text), or -1 to
    // share by weight again.
    bool setFitWidth(int32_t key, int32_t width);
    void setListener(int32_t key, EventListener* listener);
    void removeListener(int32_t key, EventListener* listener);

    // Places the fields left to right in the client area narrowed by the margins. A field
    // that fits its text gets that width (nothing, not even its gap, when it is empty);
    // of the rest each field but the last gets weight x free / (sum of weights) + 4, with
    // every weight 0 the free width is shared equally instead of dividing by zero, and
    // the last weighted field reaches up to the fitted fields after it.
    void layout(const Rect& client, const Insets& margins);
    // The field under a point of the client area, or null.
    StatusField* hit(const Rect& client, Point p);

    uint32_t count() const { return static_cast<uint32_t>(fields.size()); }
    StatusField& at(uint32_t i) { return fields[i]; }

private:
    std::vector<StatusField> fields;
};
