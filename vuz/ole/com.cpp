/*
 * Answers a COM object's interface lookups and creates in-process objects by class id, giving a
 * null pointer on failure.
 */
#include "vuz/ole/com.h"

HRESULT queryInterface(_GUID const& requested, void** out, _GUID const& own, IUnknown* object)
{
    if (!out)
        return E_POINTER;
    if (IsEqualGUID(requested, IID_IUnknown) || IsEqualGUID(requested, own)) {
        *out = object;
        object->AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

IUnknown* createCOMObject(_GUID clsid, _GUID iid)
{
    void* object = nullptr;
    if (CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, iid, &object) != S_OK)
        return nullptr;
    // The pointer already has the type named by `iid`, so callers cast it back to that.
    return static_cast<IUnknown*>(object);
}
