/*
 * Builds an OLE data object around a growing list of format and medium pairs, and reads content
 * back from data objects in general. Writers go through setData, which copies bytes into a global
 * block and hands the block over; readers receive their own copy or reference and release it
 * themselves. The source and target window handles travel as two private formats, from which
 * isLocalCopy later tells whether the data began in this process. When the object dies, the copy
 * hooks are told only if something had been stored.
 */
#include "vuz/ole/data_object.h"

#include <cstdio>
#include <cstring>

#include "foundation/stream.h"
#include "foundation/vector.h"
#include "vuz/ole/com.h"
#include "vuz/window/window.h"

ICopyHooks::~ICopyHooks()
{}
IPasteHooks::~IPasteHooks()
{}

namespace {

// Keeps the id in `slot` after the first call. A failed registration yields 0, which leaves the
// slot open for another attempt. Windows gives one name the same id in every process, so another
// program can recognise these formats.
unsigned registered(unsigned& slot, char const* name)
{
    if (!slot)
        slot = RegisterClipboardFormatA(name);
    return slot;
}

FORMATETC formatOf(unsigned format)
{
    FORMATETC f = {(CLIPFORMAT)format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    return f;
}

// A moveable, zeroed, shareable block holding a copy of `length` bytes; null on failure.
HGLOBAL copyBlock(void const* bytes, SIZE_T length)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, length);
    if (!block)
        return nullptr;
    // A moveable block of length 0 has no memory behind it, so GlobalLock would fail; such a block
    // is returned as it is.
    if (length) {
        void* p = GlobalLock(block);
        if (!p) {
            GlobalFree(block);
            return nullptr;
        }
        memcpy(p, bytes, length);
        GlobalUnlock(block);
    }
    return block;
}

// Copies a medium for a caller that keeps it; false when it cannot be copied.
bool copyMedium(STGMEDIUM& to, STGMEDIUM const& from)
{
    to = from;
    // A global block without a release object has a single owner, so a second holder needs its own
    // bytes. Each side can then call ReleaseStgMedium without freeing the other's block.
    if (from.tymed == TYMED_HGLOBAL && !from.pUnkForRelease) {
        HGLOBAL copy = nullptr;
        SIZE_T size = GlobalSize(from.hGlobal);
        void* p = GlobalLock(from.hGlobal);
        if (p) {
            copy = copyBlock(p, size);
            GlobalUnlock(from.hGlobal);
        }
        to.hGlobal = copy;
        // A null source handle gives a null copy and counts as success; a real block that could
        // not be locked or duplicated does not.
        return copy != nullptr || !from.hGlobal;
    }
    // Streams and storages are counted COM pointers in the same union, so AddRef through `pstm`
    // serves both.
    if (from.tymed == TYMED_ISTREAM || from.tymed == TYMED_ISTORAGE) {
        if (from.pstm)
            from.pstm->AddRef();
    } else if (!from.pUnkForRelease) {
        return false;  // a handle nobody keeps alive for a second holder
    }
    // The new holder's ReleaseStgMedium will release this object once, so the copy has to add that
    // reference now.
    if (from.pUnkForRelease)
        from.pUnkForRelease->AddRef();
    return true;
}

class DataObject : public ComObject<IDataObject> {
public:
    // A plain pair without a destructor: copying it inside the vector copies the handle and frees
    // nothing. DataObject releases the medium when it replaces the entry or is destroyed.
    struct Entry {
        FORMATETC format;
        STGMEDIUM medium;
    };

    explicit DataObject(ICopyHooks* hooks) : hooks(hooks) {}

    ~DataObject()
    {
        // An object that was never filled ends without a word to the hooks. Otherwise the media
        // are freed first and `released` is called after.
        if (entries.empty())
            return;
        for (Entry& e : entries)
            ReleaseStgMedium(&e.medium);
        if (hooks)
            hooks->released();
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        return queryInterface(iid, out, IID_IDataObject, this);
    }

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* request, STGMEDIUM* out) override
    {
        if (!request || !out)
            return E_POINTER;
        Entry* e = nullptr;
        HRESULT r = lookup(request, &e);
        if (r != S_OK)
            return r;
        // The entry keeps its medium, so the same format can be asked for again after the caller
        // has released this one.
        return copyMedium(*out, e->medium) ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* request) override
    {
        if (!request)
            return E_POINTER;
        Entry* e = nullptr;
        return lookup(request, &e);
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override
    {
        if (!format || !medium)
            return E_POINTER;
        // With `release` set the medium changes owner and is stored as it is; otherwise the caller
        // keeps its own and a copy is stored. A failed copy leaves the list untouched.
        STGMEDIUM taken;
        if (release)
            taken = *medium;
        else if (!copyMedium(taken, *medium))
            return E_NOTIMPL;
        for (Entry& e : entries)
            if (e.format.cfFormat == format->cfFormat) {
                // Setting a format again replaces its content. The old medium must be released
                // before it is overwritten, or its block would leak.
                ReleaseStgMedium(&e.medium);
                e.medium = taken;
                return S_OK;
            }
        Entry e;
        e.format = *format;
        e.medium = taken;
        entries.push_back(e);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override;
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

    vector<Entry> entries;

private:
    // `found` points into the vector, so it must not be kept across a SetData, which may move the
    // entries.
    HRESULT lookup(FORMATETC const* request, Entry** found)
    {
        for (Entry& e : entries)
            if (e.format.cfFormat == request->cfFormat && e.format.dwAspect == request->dwAspect &&
                e.format.lindex == request->lindex) {
                *found = &e;
                // Medium types are bit flags: a request for TYMED_HGLOBAL | TYMED_ISTREAM (1 | 4 =
                // 5) matches an entry stored as 1, while a request for 4 alone gives DV_E_TYMED.
                return (e.format.tymed & request->tymed) ? S_OK : DV_E_TYMED;
            }
        return E_NOTIMPL;
    }

    Reference<ICopyHooks> hooks;
};

// Walks the data object's live list by index, without a snapshot, so a format added meanwhile is
// seen too. Its counted reference keeps the data object alive as long as the enumerator.
class FormatEnumerator : public ComObject<IEnumFORMATETC> {
public:
    FormatEnumerator(DataObject* data, unsigned position) : data(data), position(position) { data->AddRef(); }
    ~FormatEnumerator() { data->Release(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        return queryInterface(iid, out, IID_IEnumFORMATETC, this);
    }
    HRESULT STDMETHODCALLTYPE Next(ULONG n, FORMATETC* out, ULONG* fetched) override
    {
        unsigned size = data->entries.size();
        // A caller asking for more than one format must pass `fetched`, its only way to learn how
        // many were written.
        if (n == 0 || position >= size || (n > 1 && !fetched) || !out)
            return S_FALSE;
        unsigned take = size - position < n ? size - position : n;
        for (unsigned i = 0; i < take; ++i)
            out[i] = data->entries[position + i].format;
        position += take;
        if (fetched)
            *fetched = take;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG n) override
    {
        unsigned size = data->entries.size();
        // Compares by subtraction, after checking the position, so that a huge `n` cannot wrap
        // around. At position 1 of 4, skipping 3 reaches the end, while skipping 4 gives S_FALSE
        // and stays at 1.
        if (position > size || size - position < n)
            return S_FALSE;
        position += n;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        position = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC** out) override
    {
        if (!out)
            return E_POINTER;
        *out = new FormatEnumerator(data, position);
        return S_OK;
    }

private:
    DataObject* data;
    unsigned position;
};

// Defined after FormatEnumerator, which must be complete to be created here. The caller owns the
// enumerator's first reference.
HRESULT DataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** out)
{
    if (!out)
        return E_POINTER;
    if (direction != DATADIR_GET)
        return E_NOTIMPL;
    *out = new FormatEnumerator(this, 0);
    return S_OK;
}

unsigned sourceSlot, targetSlot, effectSlot, loopSlot;

bool setHandle(IDataObject* data, unsigned format, HWND handle)
{
    // Widened so that 32-bit and 64-bit processes both store and expect a block of 8 bytes.
    uint64_t value = (uint64_t)(uintptr_t)handle;
    return setData(data, format, &value, sizeof value);
}

}  // namespace

unsigned dataSourceFormat()
{
    return registered(sourceSlot, "RuVelo DataSource");
}
unsigned dataTargetFormat()
{
    return registered(targetSlot, "RuVelo DataTarget");
}
unsigned dropEffectFormat()
{
    return registered(effectSlot, "Preferred DropEffect");
}
unsigned shellDragLoopFormat()
{
    return registered(loopSlot, "InShellDragLoop");
}

IDataObject* createDataObject(ICopyHooks* hooks)
{
    return new DataObject(hooks);
}

bool setData(IDataObject* data, unsigned format, void const* bytes, unsigned length)
{
    HGLOBAL block = copyBlock(bytes, length);
    if (!block)
        return false;
    FORMATETC f = formatOf(format);
    STGMEDIUM m;
    m.tymed = TYMED_HGLOBAL;
    m.hGlobal = block;
    m.pUnkForRelease = nullptr;
    // TRUE passes ownership: after S_OK the data object frees the block, and freeing it here as
    // well would be a double free.
    if (data->SetData(&f, &m, TRUE) != S_OK) {
        // Not taken over: the block is still ours.
        GlobalFree(block);
        cout << "SetData failed" << endl;
        return false;
    }
    return true;
}

bool hasData(IDataObject* data, unsigned format)
{
    FORMATETC f = formatOf(format);
    return data->QueryGetData(&f) == S_OK;
}

bool getData(IDataObject* data, unsigned format, STGMEDIUM* out)
{
    FORMATETC f = formatOf(format);
    return data->GetData(&f, out) == S_OK;
}

bool getData(IDataObject* data, unsigned format, void* bytes, unsigned length)
{
    STGMEDIUM m;
    if (!getData(data, format, &m))
        return false;
    bool ok = false;
    // GlobalSize may report more than was asked for at allocation, so a longer block is accepted
    // and only its first `length` bytes are read.
    if (m.tymed == TYMED_HGLOBAL && GlobalSize(m.hGlobal) >= length) {
        void* p = GlobalLock(m.hGlobal);
        if (p) {
            memcpy(bytes, p, length);
            GlobalUnlock(m.hGlobal);
            ok = true;
        }
    }
    ReleaseStgMedium(&m);
    return ok;
}

HWND windowHandleOf(IBase* object)
{
    IWindow* w = castTo<IWindow>(object, CAST_WINDOW);
    // A window that is not realized has no handle yet, so addSource records 0 for it and
    // isLocalCopy then answers false.
    return w && w->isRealized() ? w->getHandle() : nullptr;
}

bool addSource(IDataObject* data, IBase* source)
{
    return setHandle(data, dataSourceFormat(), windowHandleOf(source));
}

bool addTarget(IDataObject* data, IBase* target)
{
    return setHandle(data, dataTargetFormat(), windowHandleOf(target));
}

bool isLocalCopy(IDataObject* data)
{
    uint64_t source = 0, target = 0;
    // A missing format, a short block and a recorded 0 all mean that no source window is known.
    if (!getData(data, dataSourceFormat(), &source, sizeof source) || !source)
        return false;
    // A drag that left its target recorded 0 there. The clipboard's own object may
    // refuse to take the target at all: then the source alone decides.
    if (getData(data, dataTargetFormat(), &target, sizeof target) && !target)
        return false;
    // A window handle is unique system-wide, so its owner tells where the data came
    // from: any window of this process, not only the receiving one.
    DWORD pid = 0;
    // A source window destroyed since the copy has no owner any more, so its data stops counting
    // as local.
    if (!GetWindowThreadProcessId((HWND)(uintptr_t)source, &pid))
        return false;
    return pid == GetCurrentProcessId();
}

void dumpFormats(IDataObject* data)
{
    IEnumFORMATETC* e = nullptr;
    if (data->EnumFormatEtc(DATADIR_GET, &e) != S_OK || !e)
        return;
    FORMATETC f;
    ULONG got = 0;
    while (e->Next(1, &f, &got) == S_OK && got == 1) {
        char name[128] = "";
        // Predefined formats such as CF_TEXT have no registered name; they are logged with an
        // empty name and their number.
        if (!GetClipboardFormatNameA(f.cfFormat, name, sizeof name))
            name[0] = 0;
        char medium[16];
        snprintf(medium, sizeof medium, "%lx", (unsigned long)f.tymed);
        cout << "clipformat=" << name << " (" << (unsigned)f.cfFormat << "), medium=" << medium
             << ", lindex=" << (int)f.lindex << ", aspect=" << (unsigned)f.dwAspect << endl;
    }
    e->Release();
}
