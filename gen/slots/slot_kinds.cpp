/*
 * Turns a keyword of the descriptor language into the row that carries its family and constructor.
 * The rows live in one constant array. The first lookup hashes each row's keyword into a table of
 * pointers to the rows, and later lookups reuse that table. Several keywords may share one
 * constructor, as "number" and "bytes" do, so a row stands for a keyword and not for a class. A
 * new kind needs just a row here, because the row count is computed from the array.
 */
#include "gen/slots/slot_kinds.h"

#include <string.h>

#include "gen/holders/js_node.h"

#include "gen/slots/action_kinds.h"
#include "gen/slots/address_kinds.h"
#include "gen/slots/graph_kinds.h"
#include "gen/slots/layout_groups.h"
#include "gen/slots/layout_kinds.h"
#include "gen/slots/multi_kinds.h"
#include "gen/slots/number_kinds.h"
#include "gen/slots/status_kinds.h"
#include "gen/slots/status_more.h"
#include "gen/slots/string_kinds.h"
#include "gen/slots/table_kinds.h"
#include "gen/slots/structured_kinds.h"
#include "gen/slots/time_kinds.h"
#include "gen/slots/wrapper_kinds.h"

namespace {

// Every slot keyword of the descriptor language, by family. A null constructor
// marks a kind whose family is not in the tree yet.
const SlotKind kKinds[] = {
    {"string", "string", makeStringSlot},
    {"secret", "string", makeSecretSlot},
    {"password", "string", makeSecretSlot},
    {"script", "string", makeStringSlot},
    {"version", "string", makeStringSlot},
    {"stringarray", "string", makeStringArraySlot},
    {"multilinestring", "string", makeStringSlot},
    {"comment", "string", makeCommentSlot},
    {"about", "string", makeAboutSlot},
    {"raw", "string", makeRawSlot},
    {"number", "number", makeNumberSlot},
    {"integer", "number", makeNumberSlot},
    {"numbar", "number", makeNumberSlot},
    {"hyperlink", "number", makeHyperlinkSlot},
    {"lookup", "number", makeLookupSlot},
    {"numberrange", "number", makeNumberRangeSlot},
    {"integerrange", "number", makeNumberRangeSlot},
    {"numberlist", "number", makeNumberListSlot},
    {"numberrangelist", "number", makeNumberRangeListSlot},
    {"decimal", "number", makeNumberSlot},
    {"bytes", "number", makeNumberSlot},
    {"kbytes", "number", makeNumberSlot},
    {"unit", "number", makeNumberSlot},
    {"bitrate", "number", makeNumberSlot},
    {"fixedpoint", "number", makeFixedPointSlot},
    {"bignumber", "number", makeBigNumberSlot},
    {"bigdecimal", "number", makeBigNumberSlot},
    {"bigbytes", "number", makeBigNumberSlot},
    {"bigunit", "number", makeBigNumberSlot},
    {"bigbitrate", "number", makeBigNumberSlot},
    {"ipaddr", "address", makeIpAddressSlot},
    {"ip6addr", "address", makeIp6AddressSlot},
    {"addr", "address", makeAddressSlot},
    {"netmask", "address", makeNetmaskSlot},
    {"ipaddrandport", "address", makeIpAddressAndPortSlot},
    {"network", "address", makeNetworkSlot},
    {"network6", "address", makeNetwork6Slot},
    {"macaddr", "address", makeMacAddressSlot},
    {"macnetwork", "address", makeMacNetworkSlot},
    {"as", "address", makeNumberSlot},
    {"community", "address", makeNumberRangeSlot},
    {"interval", "time", makeTimeSlot},
    {"age", "time", makeTimeSlot},
    {"date", "time", makeTimeSlot},
    {"dateandtime", "time", makeTimeSlot},
    {"clockdate", "time", makeNumberSlot},
    {"clocktime", "time", makeNumberSlot},
    {"timezone", "time", makeNumberSlot},
    {"enm", "structured", makeEnumSlot},
    {"set", "structured", makeSetSlot},
    {"union", "structured", makeUnionSlot},
    {"tuple", "structured", makeTupleSlot},
    {"object", "structured", makeObjectSlot},
    {"message", "structured", makeMessageSlot},
    {"bool", "structured", makeBoolSlot},
    {"multi", "multi", makeMultiSlot},
    {"multituple", "multi", makeMultiSlot},
    {"multinumber", "multi", makeMultiSlot},
    {"multiipaddr", "multi", makeMultiSlot},
    {"multiip6addr", "multi", makeMultiSlot},
    {"multinumberrange", "multi", makeMultiSlot},
    {"multinetwork", "multi", makeMultiSlot},
    {"multinetwork6", "multi", makeMultiSlot},
    {"multimacnetwork", "multi", makeMultiSlot},
    {"multibignumber", "multi", makeMultiSlot},
    {"multibits", "multi", makeMultiSlot},
    {"multitristate", "multi", makeMultiSlot},
    {"multitristatearray", "multi", makeMultiSlot},
    {"multistring", "multi", makeMultiSlot},
    {"multiraw", "multi", makeMultiSlot},
    {"gridmultinumber", "multi", makeMultiSlot},
    {"tristate", "multi", makeTristateSlot},
    {"table", "table", makeTableSlot},
    {"numbertable", "table", makeNumberTableSlot},
    {"group", "layout", makeGroupSlot},
    {"deck", "layout", makeDeckSlot},
    {"grid", "layout", makeGridSlot},
    {"gridcell", "layout", makeGridCellSlot},
    {"tab", "layout", makeTabSlot},
    {"separator", "layout", makeSeparatorSlot},
    {"label", "layout", makeLabelSlot},
    {"buttonsep", "layout", makeButtonSepSlot},
    {"enable", "status", makeEnableSlot},
    {"active", "status", makeActiveSlot},
    {"invalid", "status", makeInvalidSlot},
    {"dynamic", "status", makeDynamicSlot},
    {"preset", "status", makePresetSlot},
    {"flag", "status", makeFlagSlot},
    {"numflag", "status", makeNumFlagSlot},
    {"status", "status", makeStatusSlot},
    {"statusbar", "status", makeStatusBarSlot},
    {"graph", "graph", makeGraphSlot},
    {"graphbox", "graph", makeGraphBoxSlot},
    {"changerate", "graph", makeChangeRateSlot},
    {"bigchangerate", "graph", makeChangeRateSlot},
    {"bigbitchangerate", "graph", makeChangeRateSlot},
    {"toggle", "graph", makeToggleSlot},
    {"prefix", "wrapper", makePrefixSlot},
    {"opt", "wrapper", makeOptSlot},
    {"not", "wrapper", makeNotSlot},
    {"alias", "wrapper", makeAliasSlot},
    {"columnalias", "wrapper", makeColumnAliasSlot},
    {"concat", "wrapper", makeConcatSlot},
    {"packet", "wrapper", makePacketSlot},
    {"objtype", "wrapper", makeObjTypeSlot},
    {"filter", "wrapper", makeFilterSlot},
    {"doit", "action", makeDoitSlot},
    {"file", "action", makeFileSlot},
    {"autoset", "action", makeAutoSetSlot},
    {"contextmenu", "action", makeContextMenuSlot},
    {"toolbar", "action", makeToolbarSlot},
};

// Follows the array by itself when rows are added. It must stay below kPlaces: with no empty place
// left, both probing loops below would run for ever on a keyword that is not in the table. The 111
// rows now fill less than half of the places.
const uint32_t kCount = sizeof(kKinds) / sizeof(kKinds[0]);

// Every slot of a descriptor looks its keyword up: an open-addressing table of
// 256 places, filled on first use, keeps that to one or two comparisons.
const uint32_t kPlaces = 256;

// FNV-1a over the bytes of the text, modulo 2^32. The callers keep just the low 8 bits: "as" goes
// from 197 to 44 after the 'a' and to 141 after the 's', so its probing starts at place 141.
uint32_t hashOf(const char* text)
{
    uint32_t h = 2166136261u;
    // Read as unsigned char, so that a byte above 127 does not sign-extend and flip the upper bits
    // of the hash.
    for (const unsigned char* p = (const unsigned char*)text; *p; ++p)
        h = (h ^ *p) * 16777619u;
    return h;
}

// Builds the lookup table at the first call and returns the same array from then on.
const SlotKind* const* table()
{
    // Static storage starts as all null pointers, and a null place means "empty" to both probing
    // loops.
    static const SlotKind* places[kPlaces];
    static bool filled = false;
    if (!filled) {
        for (uint32_t i = 0; i < kCount; ++i) {
            // The mask works as a modulo just because kPlaces is a power of two; another size
            // would need a real remainder.
            uint32_t at = hashOf(kKinds[i].keyword) & (kPlaces - 1);
            // Linear probing: a keyword whose place is taken moves to the next one, from 255 round
            // to 0. Duplicates are not detected. A second row with the same keyword would land
            // further along, and the lookup would find the first row.
            while (places[at])
                at = (at + 1) & (kPlaces - 1);
            places[at] = &kKinds[i];
        }
        filled = true;
    }
    return places;
}

}  // namespace

// Probes from the keyword's hashed place until the keyword matches or an empty place ends the run.
// The result points into the constant array, so callers may keep it and must not free it.
const SlotKind* findSlotKind(const char* keyword)
{
    if (!keyword)
        return nullptr;
    const SlotKind* const* places = table();
    // This must step exactly as the filling loop does. An empty place proves the keyword absent,
    // since rows are never taken out and filling would have used that place.
    for (uint32_t at = hashOf(keyword) & (kPlaces - 1); places[at]; at = (at + 1) & (kPlaces - 1)) {
        // The hash just picks where to start; different keywords may share a place, so the text
        // itself decides.
        if (keyIs(places[at]->keyword, keyword))
            return places[at];
    }
    return nullptr;
}

// Gives out the array itself, not the hash table. It has no end marker, so the caller needs the
// count to walk it.
const SlotKind* slotKinds(uint32_t& count)
{
    count = kCount;
    return kKinds;
}
