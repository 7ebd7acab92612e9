/*
 * Registers the listener on the pane's table; without a pane or table nothing happens.
 */
#include "api/tablepane/table_pane.h"
#include "app/traffic/activation_seam.h"
#include "vuz/table/itable.h"

void listenForActivation(ITablePane* pane, EventListener* listener)
{
    ITable* t = pane ? pane->getTable() : nullptr;
    if (t)
        t->setActivateListener(listener, false);
}
