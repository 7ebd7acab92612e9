#pragma once
// The status kinds beyond the fixed state fields: "flag" and "numflag" (flag letters
// of descriptor-chosen fields, in bands that exclude each other), "status" (a second,
// read-only object of the object, fetched by its own command) and "statusbar"
// (fields in the window's status area).
#include "foundation/export.h"
#include "foundation/vector.h"
#include "gen/slots/byte_slot.h"
#include "gen/slots/slot.h"

class CItem;
class CMap;
class ObjectHolder;

// Makes a flag letter with its colour (0x00BBGGRR) and band; the drawing ones come
// with the windows, and the maker keeps what it makes for the run (the engine holds
// no count on a flag: it never looks inside one). Without a maker "flag" and
// "numflag" add no letters.
typedef IFlag* (*BandFlagMaker)(char letter, const string& text, uint32_t colour, int32_t band);
RUVELO_EXPORT void setBandFlagMaker(BandFlagMaker maker);

class RUVELO_EXPORT SFlag : public AByteSlot {
public:
    SFlag();
    ~SFlag() override;
    void read(const JSNode* node);
    bool realize(SlotMaster* master) override;
    uint32_t addFlags(vector<IFlag*>& flags, const void* record) override;
    void addToTable(Skin* skin, ITablePane* table) override;
    const char* kindName() const override;

    IFlag* setBadge;    // the maker's
    IFlag* unsetBadge;  // the maker's
    int32_t band;
    char letter;
    bool noFilter;
    bool inverted;
    uint32_t equals;  // the u32 value that means set

protected:
    Packer* createPacker() override;
};

class RUVELO_EXPORT SNumFlag : public AFieldSlot {
public:
    struct Entry {
        IFlag* badge;  // the maker's
        string text;
        char letter;
        uint32_t value;
    };
    SNumFlag();
    ~SNumFlag() override;
    void read(const JSNode* node);
    bool realize(SlotMaster* master) override;
    member getMbr() override;
    void ctor(void* record) override;
    void copy(void* record, const void* source) override;
    uint32_t addFlags(vector<IFlag*>& flags, const void* record) override;
    void addToTable(Skin* skin, ITablePane* table) override;
    ValueKind valueKind() const override;
    const char* kindName() const override;

    int32_t band;
    uint32_t def;
    vector<Entry*> entries;
    IFlag* emptyBadge;  // the maker's: the grey badge of a value without entry, in a band

protected:
    Packer* createPacker() override;
};

class RUVELO_EXPORT SStatus : public Slot {
public:
    SStatus();
    ~SStatus() override;
    void read(const JSNode* node);
    bool realize(SlotMaster* master) override;
    void unrealize() override;
    member getMbr() override;
    void ctor(void* record) override;
    void dtor(void* record) override;
    void copy(void* record, const void* source) override;
    // The status object of the owning object's record.
    const void* childRecord(const void* record) override;
    bool hasChildRecords() const override { return true; }
    void addToForm(Skin* skin, IViewHost* form, IObject* object, bool readOnly, Views& views) override;
    void addToTable(Skin* skin, ITablePane* table) override;
    ValueKind valueKind() const override;
    const char* kindName() const override;

    // The status object kept for the record (made or looked up on first use).
    IObject* statusObject(const void* record);

    CMap* statusType;  // owned
    uint32_t* path;    // heap copy, or null for the owning type's
    uint32_t command;
    uint32_t getAllCommand;  // 0xFFFFFFFF: none
    uint32_t autorefresh;    // ms; 0 = fetch once
};

class RUVELO_EXPORT SStatusBar : public Slot {
public:
    SStatusBar();
    ~SStatusBar() override;
    void read(const JSNode* node);
    bool realize(SlotMaster* master) override;
    bool forgetChild(Slot* child) override;
    void unrealize() override;
    IConvertor* createConvertor() override;
    void addToForm(Skin* skin, IViewHost* form, IObject* object, bool readOnly, Views& views) override;
    void addToTable(Skin* skin, ITablePane* table) override;
    const char* kindName() const override;

    SStatusBar& add(Slot& slot);

    CItem* item;  // owned; only with "path", "cmd" or "autorefresh"
    vector<Slot*> fields;  // each held, each read-only
    bool withoutTitle;
};

Slot* makeFlagSlot(const JSNode* node);
Slot* makeNumFlagSlot(const JSNode* node);
Slot* makeStatusSlot(const JSNode* node);
Slot* makeStatusBarSlot(const JSNode* node);
