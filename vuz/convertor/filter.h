#pragma once
// The interfaces tables and object maps filter rows with: a column's filter turns an
// operator and a typed text into a condition that tests one record; a condition the
// router can apply itself also carries a query message (CAST_FILTER_QUERY).
#include <stdint.h>

#include "api/message/message.h"
#include "foundation/base.h"
#include "foundation/enum.h"
#include "foundation/export.h"
#include "foundation/string.h"
#include "foundation/vector.h"

// Operator numbers; their texts are the filter bar's.
enum FilterOperator : unsigned {
    FILTER_CONTAINS = 0,
    FILTER_CONTAINS_NOT = 1,
    FILTER_IS = 2,
    FILTER_IS_NOT = 3,
    FILTER_IN = 4,
    FILTER_NOT_IN = 5,
    FILTER_LESS = 6,
    FILTER_LESS_OR_EQUAL = 7,
    FILTER_GREATER = 8,
    FILTER_GREATER_OR_EQUAL = 9,
};

// The interface id a condition with a query message answers.
const unsigned CAST_FILTER_QUERY = 212;

// "contains", "contains not", "is", "is not", "in", "not in", "<", "<=", ">", ">=";
// empty for other numbers.
RUVELO_EXPORT const char* filterOperatorText(unsigned op);
// 1 ("contains not"), 3 ("is not") and 5 ("not in").
RUVELO_EXPORT bool isNegativeOperator(unsigned op);

class RUVELO_EXPORT IFilterCondition : public virtual IBase {
public:
    ~IFilterCondition() override;
    // Answers nothing; query-capable conditions answer CAST_FILTER_QUERY with themselves
    // and implement getFilterMessage.
    void* cast(unsigned id) override;
    virtual bool matches(const void* record) = 0;
    // A copy of the query message; only for conditions that answer CAST_FILTER_QUERY.
    virtual nv::message getFilterMessage();
};

class RUVELO_EXPORT IFilter : public virtual IBase {
public:
    ~IFilter() override;
    void* cast(unsigned id) override;
    // Appends the offered operators, in the kind's order.
    virtual void getOperators(vector<unsigned int>& out) = 0;
    // A new condition, or null when the text is no valid value or the operator is not
    // handled.
    virtual IFilterCondition* makeCondition(unsigned op, const string& text) = 0;
    // Names the filter bar offers as values, or null.
    virtual IEnum* getValueEnum() = 0;
    // Whether the router can apply the conditions.
    virtual bool isHardFilter() = 0;
};
