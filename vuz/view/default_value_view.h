#pragma once
// The default-value view: an optional value that is either left to the router's
// default (the default card, with "Provide new value") or provided by the user (the
// editor card: the inner view, with "Set to default"). Which card shows comes from a
// presence byte or from the convertor's notion of an unset value.
#include <stdint.h>

#include "foundation/export.h"
#include "vuz/convertor/convertor.h"
#include "vuz/view/view.h"

// Presence form: the byte is 1 while a value is provided; the default card shows the
// convertor's text of the byte (when a convertor is given).
RUVELO_EXPORT IView* defaultValueView(unsigned char* presence, string const& name, IView* inner,
                                      string const& extraText, IConvertor* presenceConvertor);
// Convertor form over a given inner view.
RUVELO_EXPORT IView* defaultValueView(string const& name, void* value, IConvertor* convertor, IView* inner);
// Convertor form over a new IPv4-address view of the same value.
RUVELO_EXPORT IView* defaultValueView(string const& name, uint32_t* value, IConvertor* convertor);
