#include "foundation/enum.h"

IEnum::~IEnum()
{}

void* IEnum::cast(unsigned id)
{
    if (id == CAST_ENUM)
        return static_cast<IEnum*>(this);
    return IBase::cast(id);
}

string IEnum::getValueText(unsigned)
{
    return string();
}

bool IEnum::isValueFlagged(unsigned)
{
    return false;
}

IEventSource* IEnum::changeSource()
{
    return nullptr;
}
