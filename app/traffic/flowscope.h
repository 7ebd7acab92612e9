#pragma once
// The traffic tool's one behaviour of its own on the router's "Flowscope" query window:
// activating a cell of the result table (double click, or Enter for the row) stops
// the query and narrows its parameters to what was clicked, for the user to start it
// again. An extra slot of the query's reply type carries it: it shows no column, and
// its table hook gives the result table the activation listener.
#include <stdint.h>

#include "foundation/export.h"
#include "gen/slots/slot.h"
#include "gen/type/slot_condition.h"

class IObject;
class ObjectQuery;

// Finds the running "Flowscope" query each time it is needed (null: none).
typedef ObjectQuery* (*FlowscopeQueryFinder)();

class RUVELO_EXPORT FlowscopeActivationSlot : public Slot {
public:
    explicit FlowscopeActivationSlot(FlowscopeQueryFinder finder);
    ~FlowscopeActivationSlot() override;
    // No column: the result table's activation listener instead.
    void addToTable(Skin* skin, ITablePane* table) override;
    ITableColumn* createTableColumn() override { return nullptr; }
    const char* kindName() const override { return "flowscope"; }

    // What an activation changes: the row's values in the query's parameters by the
    // data column (1 protocol, 2 source, 3 destination, 4 VLAN, -1 the whole row);
    // false when the row or the parameters are missing.
    bool apply(IObject* row, int32_t column, IObject* params);
    // A table's activation: the query stopped, its parameters narrowed, its owner told.
    void onActivate(IEvent* e);

private:
    FlowscopeQueryFinder finder;
    Reference<EventListener> activation;
    // Result row.
    ASlotRef rowProtocol, rowSrc, rowSrcPort, rowDst, rowDstPort, rowVlan;
    // Query parameters: the flags (names end with a blank) and the values.
    ASlotRef useSrc, useDst, useProtocol, usePort, useVlan;
    ASlotRef src, dst, protocol, port, vlan;
};

// Adds the slot to the reply type of the "Tools"/"Flowscope" query when the router's
// descriptors define one (the main window calls it at start); false when they do not.
RUVELO_EXPORT bool attachFlowscopeActivation();
