#pragma once
// Helpers shared by the toolkit's COM objects (data objects, drop sources and
// targets, the ActiveX control site). These follow the COM rule, not the toolkit's:
// a new object starts with a count of 1 for its creator.
#include <objbase.h>
#include <windows.h>

#include "foundation/export.h"

// The QueryInterface of an object with one interface of its own: answers IUnknown and
// `own` with `object` (AddRef'ed); anything else stores null and gives E_NOINTERFACE.
RUVELO_EXPORT HRESULT queryInterface(_GUID const& requested, void** out, _GUID const& own, IUnknown* object);

// CoCreateInstance of an in-process server or handler; null on failure.
RUVELO_EXPORT IUnknown* createCOMObject(_GUID clsid, _GUID iid);
