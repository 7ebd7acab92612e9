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

// The count of a COM object with one interface: 1 for its creator at first; the
// object deletes itself when the count falls to 0.
template <class Interface>
class ComObject : public Interface {
public:
    virtual ~ComObject() {}
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)++count; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        LONG left = --count;
        if (left <= 0)
            delete this;
        return left > 0 ? (ULONG)left : 0;
    }

protected:
    LONG count = 1;
};
