#pragma once
// Descriptor enumerations: a CEnum is a recipe that makes the IEnum behind a
// slot's names, either once for every use (get) or once per object shown in a form
// (getFor), so that a dependent list follows the values being edited beside it.
//
// A CEnum owns its texts, paths, predicates and inner CEnums and is deleted by its
// holder (a slot, container or other descriptor item); the enumerations it makes
// are reference counted and may outlive it.
#include <stdint.h>

#include <utility>

#include "foundation/enum.h"
#include "foundation/export.h"
#include "foundation/vector.h"

class IObject;
class ISlotViews;
class Predicate;
struct JSNode;

class RUVELO_EXPORT CEnum {
public:
    CEnum();
    CEnum(const CEnum&) = delete;
    CEnum& operator=(const CEnum&) = delete;
    // Makes a new enumeration; null for kinds that only work per object.
    virtual IEnum* create();
    virtual ~CEnum();
    // The enumeration made once and kept (made again while create gives none). The
    // caller takes its own reference if it keeps it.
    virtual IEnum* get();
    // The enumeration for one object shown in one form (the form may be null); by
    // default get(). A new one (count 0) for the dependent kinds.
    virtual IEnum* getFor(IObject* object, ISlotViews* form);
    virtual void hook();

protected:
    Reference<IEnum> cached;
};

// Argument records of the exported factories. Texts are copied (the caller's stay
// as they are, static text included); paths (made by path() or toPath, freed with
// freePath),
// predicates and CEnums are taken over and freed with the CEnum.
struct defenum {
    CEnum* values;
    uint32_t defid;
    const char* defname;
};
struct mapfilter {
    uint32_t* path;  // 0xFFFFFFFF-ended; copied (at most four ids)
    Predicate* pred;
};
struct enumfilter {
    CEnum* values;
    vector<std::pair<uint32_t, Predicate*>> filters;
    const char* no;
};
struct offsetenum {
    CEnum* values;
    const char* slot;
};
struct remapenum {
    CEnum* values;
    const char* master;
    uint32_t* path;
};
struct queryenum {
    vector<std::pair<const char*, uint32_t>> params;  // slot name or null (the object's id), u32 field number
    uint32_t* path;
    uint32_t command;
    uint32_t valuesId;  // u32-array field number
    uint32_t flagsId;   // u32-array field number, 0xFFFFFFFF for none
};
struct slotenum {
    const char* values;
    const char* names;
};

// "static": a null-ended list of texts (copied); the values are the positions of
// the texts that are not empty.
RUVELO_EXPORT CEnum* cenum(char const* const* texts);
// "static": a table of numbers and texts, up to the entry with a null text (copied).
RUVELO_EXPORT CEnum* cenum(MapEntry const* table);
RUVELO_EXPORT CEnum* cenum(defenum const& record);
RUVELO_EXPORT CEnum* cenum(enumfilter const& record);
RUVELO_EXPORT CEnum* cenum(offsetenum const& record);
RUVELO_EXPORT CEnum* cenum(remapenum const& record);
RUVELO_EXPORT CEnum* cenum(queryenum const& record);
RUVELO_EXPORT CEnum* cenum(slotenum const& record);
// "dynamic": the objects of the map at the path (at most its first four ids, copied).
RUVELO_EXPORT CEnum* cenum(unsigned int const* path);
RUVELO_EXPORT CEnum* cenum(mapfilter const& record);
// "pair": the values of the first, then the second's.
RUVELO_EXPORT CEnum* cenum(CEnum* first, CEnum* second);

// New object paths (freed with freePath): the ids, then 0xFFFFFFFF.
RUVELO_EXPORT uint32_t* path(uint32_t a);
RUVELO_EXPORT uint32_t* path(uint32_t a, uint32_t b);
RUVELO_EXPORT uint32_t* path(uint32_t a, uint32_t b, uint32_t c, uint32_t d);

// Reads one descriptor enum object; null (with a log line) when it cannot. Nested
// "values" are read the same way, at most JSParser::kMaxDepth deep.
RUVELO_EXPORT CEnum* readEnum(const JSNode* node);
