#pragma once
// The events a table hands its listeners: TableEvent for activation and row moves,
// ShortcutEvent for the keys registered with addShortcut.
#include <stdint.h>

#include "foundation/base.h"
#include "foundation/export.h"

class ITable;

// In slot order after the destructors. Holds a reference on the table, so a listener
// may use it even when the table's window goes while the event is delivered.
class RUVELO_EXPORT TableEvent : public IEvent {
public:
    // `table` is the table as ITable and `holder` its counted part (the same object).
    TableEvent(ITable* table, IBase* holder, IBase* object, int32_t column, int32_t target, bool doubleClick);
    ~TableEvent() override;
    // The row's object; may be null.
    virtual IBase* getObject();
    // The user column under the mouse, -1 = none.
    virtual int32_t getColumn();
    virtual int32_t reserved();
    // For moves: the id of the row the dragged row goes before, -1 = at the end.
    virtual int32_t getTarget();
    virtual ITable* getTable();
    virtual bool isDoubleClick();

private:
    ITable* table;
    Reference<IBase> holder;
    Reference<IBase> object;
    int32_t column, target;
    bool doubleClick;
};

class RUVELO_EXPORT ShortcutEvent : public IEvent {
public:
    ShortcutEvent(int32_t value, uint32_t key);
    ~ShortcutEvent() override;
    // The value given to addShortcut.
    virtual int32_t getValue();
    // The key code, with 0x80000000 when Ctrl was held.
    virtual uint32_t getKey();

private:
    int32_t value;
    uint32_t key;
};
