#pragma once
// The icons of a container type or action slot by state number, read from a
// descriptor's "icons" object ({'0':12,'0x2':7}: state -> icon index) or added in
// code. Icons are cut from the icon sheets on first use and kept by the list.
#include <stdint.h>

#include "foundation/export.h"
#include "foundation/vector.h"

struct JSNode;
class IIcon;

class RUVELO_EXPORT CIconList {
public:
    struct Entry {
        IIcon* icon;  // one reference held by the list; null until first asked for
        int32_t index;
        int32_t state;
    };

    CIconList() {}
    ~CIconList();
    CIconList(const CIconList&) = delete;
    CIconList& operator=(const CIconList&) = delete;

    // A list of the node's children when it is an object (state = the key by strtoul
    // base 0, index = the value's intValue(0)); empty for any other kind.
    void read(const JSNode* node);
    void add(int32_t index, int32_t state);
    // The icon of the first entry with that state, made on first use; null when no
    // entry has the state (and, in the host build, which has no icon sheets, always).
    IIcon* get(int32_t state);

    // The first entry with that state, or null.
    const Entry* entry(int32_t state) const;
    uint32_t size() const { return entries.size(); }
    const Entry& operator[](uint32_t i) const { return entries[i]; }

private:
    void releaseIcons();
    vector<Entry> entries;
};
