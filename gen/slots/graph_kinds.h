#pragma once
// The graph and rate kinds: "graph" draws curves of an object's changing values (a
// sliding history, lists of samples, or an array the object holds), "graphbox" stacks
// graphs, the rate kinds compute the per-second rate of a counter after every update,
// and "toggle" keeps a mode chosen with toolbar buttons in the object's record.
#include "foundation/export.h"
#include "foundation/geometry.h"
#include "gen/slots/slot.h"

// One curve of a graph: its value slot (named, or its own) and where its time comes
// from.
struct RUVELO_EXPORT GraphCurve {
    char* name;   // the value slot's name and the curve's label
    Slot* value;  // found at realization, or owned (one reference)
    bool ownsValue;
    char* timeName;  // "time"
    Slot* time;      // found at realization
    bool wide;       // "ll": the value is 64 bits
};

class RUVELO_EXPORT SGraph : public Slot {
public:
    SGraph();
    ~SGraph() override;
    bool realize(SlotMaster* master) override;
    bool refersTo(const Slot* other) const override;
    bool forgetChild(Slot* child) override;
    IConvertor* createConvertor() override;
    IView* createView(Skin* skin, IObject* object, bool readOnly) override;
    ITableColumn* createTableColumn() override;
    const char* kindName() const override;
    void read(const JSNode* node);

    // Builders. A curve over a slot of the type (not owned) or one of its own.
    SGraph& addCurve(Slot* value, bool wide);
    SGraph& addColor(uint32_t level, const Color& colour);
    // Refused (false) when curves exist already without a model.
    bool setModel(Slot* slot);

    bool bigArray;
    bool compact;
    int32_t arrayOffset;  // "offset"
    int32_t maximum;      // "max"
    char* xoffsetName;
    Slot* xoffset;
    Slot* model;  // owned, one reference
    vector<GraphCurve> curves;
    vector<uint32_t> levels;
    vector<Color> colours;

private:
    bool resolveCurve(SlotMaster* master, GraphCurve& c);
};

class RUVELO_EXPORT SGraphBox : public Slot {
public:
    SGraphBox();
    ~SGraphBox() override;
    bool realize(SlotMaster* master) override;
    bool forgetChild(Slot* child) override;
    IView* createRegisteredView(Skin* skin, IViewHost* form, IObject* object, bool readOnly,
                                Views& views) override;
    const char* kindName() const override;
    void read(const JSNode* node);
    SGraphBox& addGraph(Slot* graph);

    vector<Slot*> graphs;  // one reference each
};

// The per-second rate of a counter slot, computed after every unpack. The counter
// is read at its own offset as a 32-bit (or 64-bit) number, so it must be one.
class RUVELO_EXPORT SChangeRate : public ATextSlot {
public:
    enum Kind { RATE, BIG_RATE, BIG_BIT_RATE };
    explicit SChangeRate(Kind kind);
    ~SChangeRate() override;
    bool realize(SlotMaster* master) override;
    bool refersTo(const Slot* other) const override;
    member getMbr() override;
    void copy(void* record, const void* source) override;
    void update(void* record) override;
    IConvertor* createConvertor() override;
    string valueText(const void* record) override;
    ValueKind valueKind() const override;
    const char* kindName() const override;
    void read(const JSNode* node);

    Kind kind;
    char* counterName;
    Slot* counter;
    Slot* previous;  // storage only
    Slot* tick;      // storage only
    uint64_t scale;  // "scale" x 1000

private:
    uint32_t width() const { return kind == RATE ? 4 : 8; }
};

// A mode switch in the window's toolbar. The mode index stays in the record and in the
// window's saved state; it never travels to the router.
class RUVELO_EXPORT SToggle : public Slot {
public:
    SToggle();
    ~SToggle() override;
    bool realize(SlotMaster* master) override;
    member getMbr() override;
    void addToForm(Skin* skin, IViewHost* form, IObject* object, bool readOnly, Views& views) override;
    ValueKind valueKind() const override;
    const char* kindName() const override;
    void read(const JSNode* node);
    SToggle& addMode(const char* text);

    int32_t firstId;      // "id"; 0 takes the toolbar's next free ids
    vector<char*> modes;  // "modes"
};

RUVELO_EXPORT SGraph* sgraph();
RUVELO_EXPORT SGraphBox* sgraphbox();
RUVELO_EXPORT SToggle* stoggle();

Slot* makeGraphSlot(const JSNode* node);
Slot* makeGraphBoxSlot(const JSNode* node);
Slot* makeChangeRateSlot(const JSNode* node);
Slot* makeToggleSlot(const JSNode* node);
