#pragma once
// The kinds of descriptor enumerations (internal to the engine: the factories and
// the reader in cenum.h make them).
#include <stdint.h>

#include <utility>
#include <vector>

#include "foundation/string.h"
#include "gen/holders/cenum.h"

class IEventSource;
class IValue;

// Texts and paths owned on the C heap.
struct CText {
    char* text = nullptr;
    CText() {}
    explicit CText(char* t) : text(t) {}
    CText(const CText&) = delete;
    CText& operator=(const CText&) = delete;
    ~CText();
    const char* c_str() const { return text ? text : ""; }
};

class StaticListCEnum : public CEnum {
public:
    explicit StaticListCEnum(std::vector<string> texts) : texts(texts) {}
    IEnum* create() override;

private:
    std::vector<string> texts;
};

class StaticTableCEnum : public CEnum {
public:
    explicit StaticTableCEnum(std::vector<std::pair<uint32_t, string>> entries) : entries(entries) {}
    IEnum* create() override;

private:
    std::vector<std::pair<uint32_t, string>> entries;
};

class DefaultCEnum : public CEnum {
public:
    DefaultCEnum(CEnum* inner, uint32_t id, char* name) : inner(inner), id(id), name(name) {}
    ~DefaultCEnum() override { delete inner; }
    IEnum* create() override;
    IEnum* getFor(IObject* object, ISlotViews* form) override;

private:
    CEnum* inner;
    uint32_t id;
    CText name;
};

class PairCEnum : public CEnum {
public:
    PairCEnum(CEnum* first, CEnum* second) : first(first), second(second) {}
    ~PairCEnum() override
    {
        delete first;
        delete second;
    }
    IEnum* create() override;

private:
    CEnum* first;
    CEnum* second;
};

class DynamicCEnum : public CEnum {
public:
    // Takes the predicate; copies at most four ids of the path.
    DynamicCEnum(const uint32_t* path, Predicate* pred);
    ~DynamicCEnum() override;
    IEnum* create() override;
    void hook() override;

private:
    uint32_t ids[5];
    class Test;
    Reference<IBase> test;  // the predicate, shared with the filtered enumerations
};

class FilterCEnum : public CEnum {
public:
    FilterCEnum(CEnum* inner, std::vector<std::pair<uint32_t, Predicate*>> filters, char* slot);
    ~FilterCEnum() override;
    IEnum* create() override;
    IEnum* getFor(IObject* object, ISlotViews* form) override;
    class Filters;

private:
    CEnum* inner;
    Reference<IBase> filters;  // shared with the enumerations made
    CText slot;
};

class OffsetCEnum : public CEnum {
public:
    OffsetCEnum(CEnum* inner, char* slot) : inner(inner), slot(slot) {}
    ~OffsetCEnum() override { delete inner; }
    IEnum* create() override;
    IEnum* getFor(IObject* object, ISlotViews* form) override;

private:
    CEnum* inner;
    CText slot;
};

class RemapCEnum : public CEnum {
public:
    RemapCEnum(CEnum* inner, char* master, uint32_t* path) : inner(inner), master(master), mapPath(path) {}
    ~RemapCEnum() override;
    IEnum* create() override;
    IEnum* getFor(IObject* object, ISlotViews* form) override;

private:
    CEnum* inner;
    CText master;
    uint32_t* mapPath;
};

struct QueryParam {
    string name;  // empty: the object's own id
    bool named;
    uint32_t field;
};

class QueryCEnum : public CEnum {
public:
    QueryCEnum(std::vector<QueryParam> params, uint32_t* path, uint32_t command, uint32_t valuesId,
               uint32_t flagsId);
    ~QueryCEnum() override;
    IEnum* create() override;
    // A new empty enumeration each time: nothing is asked without an object.
    IEnum* get() override;
    IEnum* getFor(IObject* object, ISlotViews* form) override;
    void hook() override;

private:
    std::vector<QueryParam> params;
    uint32_t* queryPath;
    uint32_t command;
    uint32_t valuesId;
    uint32_t flagsId;
};

class SlotCEnum : public CEnum {
public:
    SlotCEnum(char* values, char* names) : valuesSlot(values), namesSlot(names) {}
    IEnum* getFor(IObject* object, ISlotViews* form) override;

private:
    CText valuesSlot;
    CText namesSlot;
};

// An event source for one enumeration's own listeners; while it has listeners it
// listens upstream (a live value, or the object's owner for that object) and
// passes every change on as "everything changed".
IEventSource* createChangeForwarder(IValue* value, IObject* object);
// The event every dependent enumeration sends when its values may have changed.
void fireAllChanged(IEventSource* source);
// The decimal text of a number.
string decimalText(uint32_t n);
