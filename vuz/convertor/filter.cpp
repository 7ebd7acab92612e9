/*
 * Supplies the operator texts and the default bodies of the two filter interfaces.
 */
#include "vuz/convertor/filter.h"

const char* filterOperatorText(unsigned op)
{
    // Indexed by FilterOperator, so the order must follow that enum: 5 gives "not in".
    static const char* const texts[] = {"contains", "contains not", "is", "is not", "in", "not in",
                                        "<",        "<=",           ">",  ">="};
    // Being unsigned, op needs no lower bound test.
    return op < sizeof texts / sizeof texts[0] ? texts[op] : "";
}

bool isNegativeOperator(unsigned op)
{
    return op == FILTER_CONTAINS_NOT || op == FILTER_IS_NOT || op == FILTER_NOT_IN;
}

IFilterCondition::~IFilterCondition()
{}

void* IFilterCondition::cast(unsigned)
{
    return nullptr;
}

nv::message IFilterCondition::getFilterMessage()
{
    return nv::message();
}

IFilter::~IFilter()
{}

void* IFilter::cast(unsigned)
{
    return nullptr;
}
