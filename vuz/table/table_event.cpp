// The table's listener events.
#include "vuz/table/table_event.h"

#include "vuz/table/table_menu_hooks.h"

// Plain carriers of values: the constructors store what the sender passes, and the getters return
// it unchanged except for reserved, which is always 0.
TableEvent::TableEvent(ITable* table, IBase* holder, IBase* object, int32_t column, int32_t target,
                       bool doubleClick)
    : table(table), holder(holder), object(object), column(column), target(target), doubleClick(doubleClick)
{}

TableEvent::~TableEvent()
{}

IBase* TableEvent::getObject()
{
    return object.get();
}

int32_t TableEvent::getColumn()
{
    return column;
}

int32_t TableEvent::reserved()
{
    return 0;
}

int32_t TableEvent::getTarget()
{
    return target;
}

ITable* TableEvent::getTable()
{
    // The bare pointer stays valid through holder, so a listener that keeps it beyond the event
    // needs a reference of its own.
    return table;
}

bool TableEvent::isDoubleClick()
{
    return doubleClick;
}

ShortcutEvent::ShortcutEvent(int32_t value, uint32_t key) : value(value), key(key)
{}

ShortcutEvent::~ShortcutEvent()
{}

int32_t ShortcutEvent::getValue()
{
    return value;
}

uint32_t ShortcutEvent::getKey()
{
    return key;
}

ITableMenuHooks::~ITableMenuHooks()
{}
