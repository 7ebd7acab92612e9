#pragma once
// The data object that carries copied, pasted, dragged and dropped content, and the
// hooks through which the copying and the receiving component fill and read it.
// Everything is written as TYMED_HGLOBAL blocks, aspect DVASPECT_CONTENT, index -1.
#include <objidl.h>
#include <windows.h>

#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/geometry.h"

// Supplied by the component that copies or drags.
class RUVELO_EXPORT ICopyHooks : public virtual IBase {
public:
    // Puts the content into the data object (with setData); false: nothing to copy.
    virtual bool fill(IBase* source, IDataObject* data) = 0;
    // The last step before the data is handed over; for a drag, false cancels it.
    virtual bool copied(IDataObject* data) = 0;
    // A data object that held content was destroyed.
    virtual void released() = 0;
    ~ICopyHooks() override;
};

// Supplied by the component that pastes or accepts drops. `where` is in the target
// window's client coordinates, (-1, -1) for a paste.
class RUVELO_EXPORT IPasteHooks : public virtual IBase {
public:
    // The drop effect the target would apply: 1 copy, 2 move, anything else refuses.
    virtual int accept(IBase* target, IDataObject* data, Point const& where) = 0;
    virtual bool drop(IBase* target, IDataObject* data, Point const& where) = 0;
    // A drag left the target without dropping.
    virtual void leave(IBase* target, IDataObject* data) = 0;
    ~IPasteHooks() override;
};

// The private and shell formats, registered once per process on first use.
RUVELO_EXPORT unsigned dataSourceFormat();     // "RuVelo DataSource"
RUVELO_EXPORT unsigned dataTargetFormat();     // "RuVelo DataTarget"
RUVELO_EXPORT unsigned dropEffectFormat();     // "Preferred DropEffect"
RUVELO_EXPORT unsigned shellDragLoopFormat();  // "InShellDragLoop"

// A new empty data object (COM count 1) that holds the hooks.
RUVELO_EXPORT IDataObject* createDataObject(ICopyHooks* hooks);

RUVELO_EXPORT bool setData(IDataObject* data, unsigned format, void const* bytes, unsigned length);
RUVELO_EXPORT bool hasData(IDataObject* data, unsigned format);
// The caller releases the medium (ReleaseStgMedium).
RUVELO_EXPORT bool getData(IDataObject* data, unsigned format, STGMEDIUM* out);
// Copies the first `length` bytes of the format's block; false when the block is shorter.
RUVELO_EXPORT bool getData(IDataObject* data, unsigned format, void* bytes, unsigned length);

// The window handle of an object that is a window, else 0.
RUVELO_EXPORT HWND windowHandleOf(IBase* object);
RUVELO_EXPORT bool addSource(IDataObject* data, IBase* source);
RUVELO_EXPORT bool addTarget(IDataObject* data, IBase* target);
// True when the data comes from a window of this process, unless a drag carrying it
// has left its target (the target recorded as 0).
RUVELO_EXPORT bool isLocalCopy(IDataObject* data);
// One log line per format the data object offers.
RUVELO_EXPORT void dumpFormats(IDataObject* data);
