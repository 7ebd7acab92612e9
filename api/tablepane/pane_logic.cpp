/*
 * Works out from the map's grants and the selected objects which pane commands are open, and turns
 * a row drag into a list of moves. Neither function changes the map: the caller gets plain values
 * and must send the moves in the order returned, since a later pair may name a row that an earlier
 * pair has just placed.
 */
#include "api/tablepane/pane_logic.h"

#include "vuz/table/table_source.h"

bool isDynamicObject(IObject* object)
{
    unsigned char dynamic = 0;
    return object && object->getValue(OBJ_VALUE_DYNAMIC, &dynamic) && dynamic != 0;
}

PaneButtonStates paneButtonStates(IGenericMap* m, const std::vector<uint32_t>& selection, bool editAllowed,
                                  bool removeAllowed)
{
    PaneButtonStates s;
    if (!m)
        return s;
    bool removable = false, changeable = false, single = false;
    for (uint32_t id : selection) {
        IObject* o = m->findObject(id);
        if (!o)
            continue;
        removable = removable || o->canRemove();
        changeable = changeable || !isDynamicObject(o);
    }
    // One suitable object is enough for Remove or Enable, but Comment needs exactly one selected
    // id.
    single = selection.size() == 1 && changeable;
    bool canChange = m->canChange();
    s.add = m->isAddObjGranted() && editAllowed;
    s.remove = removable && m->isRemoveObjGranted() && removeAllowed;
    s.enable = changeable && canChange && editAllowed;
    s.comment = single && canChange && editAllowed;
    s.copy = !selection.empty() && editAllowed;
    return s;
}

std::vector<std::pair<uint32_t, uint32_t>> planRowMoves(IGenericMap* m, ITableSource* order,
                                                        const std::vector<uint32_t>& dragged, uint32_t target)
{
    std::vector<std::pair<uint32_t, uint32_t>> moves;
    if (!m || !order || dragged.empty())
        return moves;
    // Rows that follow each other already, dropped onto one of themselves, stay.
    bool consecutive = true, onItself = false;
    for (size_t i = 0; i < dragged.size(); i++) {
        onItself = onItself || dragged[i] == target;
        if (i + 1 < dragged.size()) {
            IObject* o = m->findObject(dragged[i]);
            consecutive = consecutive && o && order->nextIdOf(o) == dragged[i + 1];
        }
    }
    if (consecutive && onItself)
        return moves;
    uint32_t t = target;
    bool moved = false;
    // Runs from the last row up, so each row goes before the one dragged after it. With rows 1 to
    // 5, dragging 2 and 3 before 5 gives (3,5), then (2,3): nextIdOf still answers 3 for row 2,
    // but 3 is leaving, so moved forces the second pair.
    for (size_t i = dragged.size(); i-- > 0;) {
        IObject* o = m->findObject(dragged[i]);
        if (!o)
            continue;  // gone meanwhile: the rows around it still go
        if (moved || order->nextIdOf(o) != t) {
            moves.push_back(std::make_pair(dragged[i], t));
            moved = true;
        }
        t = dragged[i];
    }
    return moves;
}
