/*
 * Reads an object's comment and writes it back through the object's packer, submitting only an
 * object that has both an ID and an owner.
 */
#include "api/comment/comment.h"

string commentOf(IObject* object)
{
    string text;
    if (object)
        object->getValue(OBJ_VALUE_COMMENT, &text);
    return text;
}

bool commitComment(IObject* object, const string& text)
{
    IPacker* packer = object ? object->getPacker() : nullptr;
    if (!packer)
        return false;
    bool hasField = packer->setValue(OBJ_VALUE_COMMENT, object->record(), &text);
    // Without an ID or owner, the text stays in the record unsent.
    if (!hasField || !object->hasID() || !object->getOwner())
        return false;
    object->getOwner()->submit(object, nullptr);
    return true;
}
