#pragma once
// The multi-value kinds: a list of elements of one element slot, bound to a list
// field of the message (or, for "multi", to a list of nested messages), edited with
// the list editor and shown in a table as one text. "tristate" is the one value of
// the tristate lists' elements.
#include "foundation/export.h"
#include "gen/slots/slot.h"
#include "gen/slots/slot_master.h"

class CMap;
class IArrayAccessor;
class IWindow;
class ITablePane;
class ObjectGrid;
class ObjectMap;

class RUVELO_EXPORT SMulti : public ATextSlot {
public:
    // How the list lies in the record; one per keyword.
    enum Layout : uint8_t {
        RECORDS,        // "multi": a byte vector of element records
        U32S,           // "multinumber", "multiipaddr", "gridmultinumber", "numbertable"
        U64S,           // "multibignumber"
        ADDR6S,         // "multiip6addr"
        NETWORK6S,      // "multinetwork6"
        STRINGS,        // "multistring"
        RAWS,           // "multiraw"
        U32_PAIRS,      // "multinumberrange", "multinetwork", "multitristatearray"
        RAW_PAIRS,      // "multimacnetwork"
        BITS,           // "multibits", "multitristate": a NumberPair
    };

    SMulti(const char* keyword, Layout layout);
    ~SMulti() override;
    bool realize(SlotMaster* master) override;
    void unrealize() override;
    member getMbr() override;
    void ctor(void* record) override;
    void dtor(void* record) override;
    // Element by element through the accessor, so nested lists, strings and element
    // records keep their values; the two masks of the bit kinds as their 8 bytes.
    void copy(void* record, const void* source) override;
    ValueKind valueKind() const override;
    const char* kindName() const override;
    Slot* findSlot(const char* name) override;
    IConvertor* createConvertor() override;
    IFilter* createFilterFor(IEnum* names) override;
    IView* createView(Skin* skin, IObject* object, bool readOnly) override;
    // "gridmultinumber": an object grid of two columns, one cell per element the
    // "values" enumeration names; null without a grid maker.
    IView* createGridView(Skin* skin, IObject* object, bool readOnly);
    void read(const JSNode* node);
    void setAccessor(IArrayAccessor* a);
    // The element accessor, made by the kind's default maker when there is none yet.
    IArrayAccessor* accessor();
    // The accessor a kind makes for itself when asked (none for most).
    virtual IArrayAccessor* defaultAccessor();
    // The size of the list value without the presence byte.
    uint32_t listSize() const;
    // A new element of a list of numbers: the accessor's default element, or before
    // there is one, the element slot's own default.
    uint32_t defaultNumber();

    const char* keyword;
    Layout layout;
    Slot* element;  // one reference held
    int32_t minimum;
    int32_t maximum;
    bool hideOnEmpty;
    bool showDefault;
    uint32_t defaultCount;
    vector<Slot*> elementSlots;  // realized inside one element record
    bool elementPlaced;          // realized into an element record already
    FieldId secondField;         // "maskid", "id2" or "oid"
    FieldId presenceField;       // "optid"
    bool optionalSeen;           // "opt" present at all

protected:
    Packer* createPacker() override;

private:
    Reference<IArrayAccessor> accessor_;
    uint32_t elementSize;
};

// One value that can be negated: a u32 and a negation byte (8 bytes). Travels only
// inside a list or another slot that binds it.
class RUVELO_EXPORT STristate : public ATextSlot {
public:
    bool realize(SlotMaster* master) override;
    member getMbr() override;
    void copy(void* record, const void* source) override;
    ValueKind valueKind() const override;
    const char* kindName() const override;
    IConvertor* createConvertor() override;
    IFilter* createFilterFor(IEnum* names) override;
    IView* createView(Skin* skin, IObject* object, bool readOnly) override;
};

// Lays out the slots of one element record from offset 0; the list's packer gets
// their bindings.
class RUVELO_EXPORT ElementLayout : public SlotMaster {
public:
    ElementLayout(SlotMaster* outer, vector<Slot*>& collected) : outer(outer), collected(collected), size(0) {}
    bool placeSlot(Slot* slot, uint32_t size, bool construct, bool destroy) override;
    void bindSlot(Slot* slot, bool readOnly, bool optional) override;
    void addPair(Slot*, Slot*) override {}
    void addChild(Slot* owner, Slot* child) override;
    Slot* slot(const char* name) override;
    CType* type() override;
    // Padded so that consecutive elements keep every value aligned.
    uint32_t elementSize() const;

    SlotMaster* outer;
    vector<Slot*>& collected;
    vector<Slot*> placed, constructed, destroyed, unpacked, packed;
    uint32_t size;
    bool wide = false;  // holds a value that needs 8-byte alignment
    bool failed = false;  // a refused slot left its owner unable to work
};

// Two lists edited as one list of pairs: element i is the pair of the two lists'
// elements i. Keeps no value of its own.
class RUVELO_EXPORT SMultiTuple : public SMulti {
public:
    SMultiTuple();
    ~SMultiTuple() override;
    bool realize(SlotMaster* master) override;
    bool forgetChild(Slot* child) override;
    void ctor(void* record) override;
    void dtor(void* record) override;
    void copy(void* record, const void* source) override;
    member getMbr() override;
    ValueKind valueKind() const override;
    ITableColumn* createTableColumn() override;
    IArrayAccessor* defaultAccessor() override;
    void read(const JSNode* node);
    // Appends a child list (realization requires exactly two).
    SMultiTuple& add(SMulti& child);

    vector<SMulti*> children;  // one reference each
    char* separator;
};

Slot* makeMultiSlot(const JSNode* node);
Slot* makeTristateSlot(const JSNode* node);

// A list of numbers of the object cut into records of a row type of plain slots
// ("c"), shown as a read-only table.
class RUVELO_EXPORT SNumberTable : public SMulti {
public:
    SNumberTable();
    ~SNumberTable() override;
    // Refuses a row type that holds anything but plain values: rows are filled by
    // copying the list's bytes over their records.
    bool realize(SlotMaster* master) override;
    void unrealize() override;
    // A NumberTableView (number_table_view.h): the rows shown, never edited.
    IView* createView(Skin* skin, IObject* object, bool readOnly) override;
    void read(const JSNode* node);
    // The rows of a list value: one new object of the row type per record's worth of
    // bytes (the last may be shorter), each with the end offset of its bytes as id.
    void loadRows(const void* list, vector<uint32_t>& ids, vector<IObject*>& rows);

    CMap* rowType;  // owned; its container never goes to the router
};

Slot* makeNumberTableSlot(const JSNode* node);

// The windows of the list kinds' own views, made by the windows the program installs
// (installTableSlotViews); none on the host and in the engine's own tests.
// The framed table of a number table over the view's rows, with the row type's
// columns; the maker hands the frame and its table pane to the view to keep
// (NumberTableView::keep) and returns the frame.
class NumberTableView;
typedef IWindow* (*NumberTableLabelMaker)(NumberTableView* view);
RUVELO_EXPORT void setNumberTableLabelMaker(NumberTableLabelMaker maker);
NumberTableLabelMaker numberTableLabelMaker();
// The object grid of "gridmultinumber" (count 0): without one the slot has no view.
typedef ObjectGrid* (*ObjectGridMaker)(IObject* object, const string& title, unsigned columns);
RUVELO_EXPORT void setObjectGridMaker(ObjectGridMaker maker);
