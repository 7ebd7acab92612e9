#include "api/objwin/window_logic.h"

#include "api/message/ids.h"
#include "vuz/table/table_source.h"

IGenericMap* objectMapOf(IObject* object)
{
    IObjectOwner* owner = object ? object->getOwner() : nullptr;
    return owner ? castTo<IGenericMap>(owner, CAST_OBJECT_MAP) : nullptr;
}

bool isReadOnlyObject(IObject* object)
{
    if (!object)
        return true;
    unsigned char dynamic = 0;
    if (object->getValue(OBJ_VALUE_DYNAMIC, &dynamic) && dynamic)
        return true;
    IGenericMap* map = objectMapOf(object);
    return map && map->skipsDefaults();
}

bool isEnabledObject(IObject* object)
{
    unsigned char enabled = 0;
    return object && object->getValue(OBJ_VALUE_ENABLED, &enabled) && enabled;
}

bool isNewMapObject(IObject* object)
{
    return object && !object->hasID() && objectMapOf(object);
}

ObjectWindowButtons planObjectWindowButtons(IObject* object, bool readOnly)
{
    ObjectWindowButtons b;
    if (!object)
        return b;
    bool ro = readOnly || isReadOnlyObject(object);
    IPacker* packer = object->getPacker();
    IGenericMap* map = objectMapOf(object);
    b.cancelApply = !ro;
    b.enableDisable = !ro && packer && packer->isPacked(OBJ_VALUE_ENABLED);
    b.comment = !ro && packer && packer->isPacked(OBJ_VALUE_COMMENT);
    b.copy = object->canClone() && map && map->isAddObjGranted();
    b.remove = object->canRemove() && map && map->isRemoveObjGranted();
    b.endSeparator = b.enableDisable || b.comment || b.copy || b.remove;
    return b;
}

bool okSends(IObject* object, bool readOnly, bool edited)
{
    if (readOnly || isReadOnlyObject(object))
        return false;
    return applySends(object, edited);
}

bool applySends(IObject* object, bool edited)
{
    return edited || isNewMapObject(object);
}

bool removalOffersCopy(IObject* object, bool readOnly, bool edited)
{
    IGenericMap* map = objectMapOf(object);
    return object && object->canClone() && map && map->isAddObjEnabled() && !readOnly &&
           !isReadOnlyObject(object) && edited;
}

bool setObjectEnabled(IObject* object, bool enabled)
{
    IPacker* packer = object ? object->getPacker() : nullptr;
    if (!packer)
        return false;
    unsigned char value = enabled ? 1 : 0;
    return packer->setValue(OBJ_VALUE_ENABLED, object->record(), &value);
}

IObject* makeObjectCopy(IObject* source)
{
    IGenericMap* map = objectMapOf(source);
    IPacker* packer = source ? source->getPacker() : nullptr;
    if (!map || !packer)
        return nullptr;
    nv::message m;
    packer->pack(m, source->record());
    if (source->hasID()) {
        ITableSource* order = castTo<ITableSource>(map, CAST_ROW_SOURCE);
        Reference<IBase> keep(order);
        // An unordered map, or the last row, has no next id: the copy then goes last.
        uint32_t next = order ? order->nextIdOf(source) : kNoObjectId;
        if (next != kNoObjectId)
            m.setU32(nv::keyOf(STD_NEXTID, TAG_U32), next);
    }
    IObject* copy = map->createObject(m, kNoObjectId);
    if (!copy)
        return nullptr;
    if (IPacker* p = copy->getPacker())
        p->unpack(m, copy->record());
    return copy;
}
