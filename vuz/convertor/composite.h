#pragma once
// Convertors built from other convertors: alternatives, negation signs, fixed texts
// before or after a value, optional values with a presence byte, unset shown as empty
// and two fields edited as one text. Each holds a Reference to its inner convertors; an
// inner convertor is called with the wrapper's value pointer plus its member's offset.
#include <stdint.h>

#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/member.h"
#include "foundation/string.h"
#include "foundation/vector.h"
#include "vuz/convertor/convertor.h"

// One field per alternative, of the same length and order.
RUVELO_EXPORT IConvertor* altConvertor(const vector<member>& fields,
                                       const vector<Reference<IConvertor>>& convertors);
// A 32-bit selector field chooses the alternative.
RUVELO_EXPORT IConvertor* altConvertor(const member& selector, const vector<member>& fields,
                                       const vector<Reference<IConvertor>>& convertors,
                                       const vector<unsigned int>& selectorValues);
// The inner 32-bit value followed by a negation byte; display-only.
RUVELO_EXPORT IConvertor* tristateConvertor(IConvertor* inner);
RUVELO_EXPORT IConvertor* postfixConvertor(IConvertor* inner, const string& text);
RUVELO_EXPORT IConvertor* prefixConvertor(const member& field, IConvertor* inner, const string& text,
                                          bool hideWhenUnset);
RUVELO_EXPORT IConvertor* prefixConvertor(IConvertor* inner, const string& text);
// A presence byte; the inner value at the member's offset from it.
RUVELO_EXPORT IConvertor* optionalConvertor(const member& field, IConvertor* inner, bool emptyMeansAbsent);
RUVELO_EXPORT IConvertor* unsetAsEmptyConvertor(IConvertor* inner);
RUVELO_EXPORT IConvertor* doubleFieldConvertor(const member& first, IConvertor* firstConvertor,
                                               const member& second, IConvertor* secondConvertor,
                                               const string& separator);
