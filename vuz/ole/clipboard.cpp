#include "vuz/ole/clipboard.h"

#include <ole2.h>

#include "foundation/stream.h"

bool copyToClipboard(IBase* source, ICopyHooks* hooks)
{
    dropEffectFormat();
    OleSetClipboard(nullptr);
    IDataObject* data = createDataObject(hooks);
    addSource(data, source);
    bool filled = hooks->fill(source, data);
    if (!filled) {
        cout << "nothing to copy!" << endl;
    } else {
        hooks->copied(data);
        DWORD effect = DROPEFFECT_COPY;
        setData(data, dropEffectFormat(), &effect, sizeof effect);
        if (OleSetClipboard(data) != S_OK)
            cout << "OleSetClipboard failed" << endl;
    }
    data->Release();  // the clipboard holds its own reference
    return filled;
}

bool pasteFromClipboard(IBase* target, IPasteHooks* hooks)
{
    IDataObject* data = nullptr;
    if (OleGetClipboard(&data) != S_OK || !data)
        return false;
    bool done = false;
    // Only a copy or a move is a paste, the same rule as for a drop.
    int effect = hooks->accept(target, data, Point(-1, -1)) & 7;
    if (effect == DROPEFFECT_COPY || effect == DROPEFFECT_MOVE) {
        addTarget(data, target);  // the clipboard's object may refuse: logged only
        done = hooks->drop(target, data, Point(-1, -1));
    }
    data->Release();
    return done;
}
