#pragma once
// What the owner of a table adds to its context menu. Item ids above 4095 belong to the
// hooks; the table's own items use the ids below.
#include "foundation/base.h"
#include "foundation/export.h"

class IMenu;
class TableEvent;

enum : int { TABLE_MENU_FIRST_HOOK_ID = 4096 };

class RUVELO_EXPORT ITableMenuHooks : public virtual IBase {
public:
    ~ITableMenuHooks() override;
    // The event names the row the menu opens for (no object: the corner button).
    virtual void addItems(TableEvent* event, IMenu* menu) = 0;
    virtual void itemChosen(TableEvent* event, int id) = 0;
};
