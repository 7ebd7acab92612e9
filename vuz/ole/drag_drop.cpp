/*
 * Runs OLE drags out of toolkit windows and answers drags that come over them. doDragging fills a
 * data object through the copy hooks, offers the shell a drag image and then blocks in DoDragDrop,
 * while OLE polls the DropSource and calls the drop target under the pointer. A DropTarget turns
 * those calls into questions to its paste hooks, passes them on to the shell's image helper and
 * keeps a hover timer. It also records its window in the data object on entry and clears that
 * record when the drag leaves.
 */
#include "vuz/ole/drag_drop.h"

#include <ole2.h>
#include <shlobj.h>

#include "foundation/listener.h"
#include "foundation/stream.h"
#include "vuz/gdi/bitmap.h"
#include "vuz/gdi/dc.h"
#include "vuz/ole/com.h"
#include "vuz/ole/drop_parts.h"
#include "vuz/window/timer.h"
#include "vuz/window/window.h"

IDragContext::~IDragContext()
{}

namespace {

// The shell's drag-image helper and its two interfaces.
const GUID kDragDropHelper = {0x4657278a, 0x411b, 0x11d2, {0x83, 0x9a, 0x00, 0xc0, 0x4f, 0xd9, 0x18, 0xd0}};
const GUID kDragSourceHelper = {0xde5bf786, 0x477a, 0x11d2, {0x83, 0x9d, 0x00, 0xc0, 0x4f, 0xd9, 0x18, 0xd0}};
const GUID kDropTargetHelper = {0x4657278b, 0x411b, 0x11d2, {0x83, 0x9a, 0x00, 0xc0, 0x4f, 0xd9, 0x18, 0xd0}};

const unsigned kHoverMs = 100;

class DropSource : public ComObject<IDropSource> {
public:
    DropSource(ICopyHooks* hooks, IDataObject* data) : hooks(hooks), data(data) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        return queryInterface(iid, out, IID_IDropSource, this);
    }
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override
    {
        if (escape || (keys & MK_RBUTTON))
            return DRAGDROP_S_CANCEL;
        if (keys & MK_LBUTTON)
            return S_OK;
        if (!accepted)
            return DRAGDROP_S_DROP;  // over nothing that takes it: OLE ends with no effect
        // The mouse is given back before the hook runs, so a hook that shows a window finds normal
        // input.
        ReleaseCapture();
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        return hooks->copied(data) ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override
    {
        // The mask keeps copy (1), move (2) and link (4) and drops the scroll flag: 0x80000000 & 7
        // is 0, so scrolling alone is no acceptance.
        accepted = (effect & 7) != 0;
        return DRAGDROP_S_USEDEFAULTCURSORS;
    }

private:
    Reference<ICopyHooks> hooks;
    IDataObject* data;
    // The outcome of the latest GiveFeedback, read when the left button goes up.
    bool accepted = false;
};

// OLE calls DragEnter, then DragOver any number of times, then either DragLeave or Drop. `current`
// and the hover timer belong to that span and are reset at its end.
class DropTarget : public ComObject<IDropTarget> {
public:
    DropTarget(IBase* owner, IWindow* window, IPasteHooks* hooks) : owner(owner), window(window), hooks(hooks)
    {
        hover = createListener(this, &DropTarget::onHover);
        hover->retain();
        // Null when the shell's helper cannot be created; drags then work without an image, so
        // each use tests the pointer.
        image = static_cast<IDropTargetHelper*>(createCOMObject(kDragDropHelper, kDropTargetHelper));
    }
    ~DropTarget()
    {
        // A timer left running could call onHover on a destroyed object, so it is stopped before
        // the listener is given up.
        stopHover();
        hover->release();
        if (image)
            image->Release();
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        return queryInterface(iid, out, IID_IDropTarget, this);
    }

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL point, DWORD* effect) override
    {
        if (!data || !effect)
            return E_INVALIDARG;
        // The hooks may run a modal loop or drop their window: stay alive meanwhile.
        AddRef();
        startHover();
        last = point;
        dumpFormats(data);
        // Borrowed, not counted: DragLeave and Drop clear it before they call the hooks.
        current = data;
        *effect = decide(data, point);
        addTarget(data, owner);
        if (image) {
            POINT p = {point.x, point.y};
            image->DragEnter(window->getHandle(), data, &p, *effect);
        }
        Release();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL point, DWORD* effect) override
    {
        if (!effect)
            return E_INVALIDARG;
        AddRef();
        startHover();
        last = point;
        *effect = current ? decide(current, point) : DROPEFFECT_NONE;
        if (image) {
            POINT p = {point.x, point.y};
            image->DragOver(&p, *effect);
        }
        Release();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override
    {
        AddRef();
        stopHover();
        IDataObject* data = current;
        // Cleared first, so that a DragOver arriving while the hook runs answers none instead of
        // asking about data that has left.
        current = nullptr;
        if (data) {
            hooks->leave(owner, data);
            addTarget(data, nullptr);  // handle 0: no longer over a target
        }
        if (image)
            image->DragLeave();
        Release();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL point, DWORD* effect) override
    {
        AddRef();
        stopHover();
        current = nullptr;
        // The helper takes the drag image off the screen before the hook runs, so it does not
        // linger over whatever the hook shows.
        if (image && data && effect) {
            POINT p = {point.x, point.y};
            image->Drop(data, &p, *effect);
        }
        bool done = data && hooks->drop(owner, data, clientPoint(point));
        Release();
        return done ? S_OK : E_UNEXPECTED;
    }

    IDataObject* currentData() const { return current; }

private:
    Point clientPoint(POINTL p) { return window->fromScreen(Point(p.x, p.y)); }

    // Only a copy or a move is an answer OLE is given.
    DWORD decide(IDataObject* data, POINTL point)
    {
        // An answer of 1 or 2 goes through, while 3 (both at once) or 4 (link) becomes none.
        int effect = hooks->accept(owner, data, clientPoint(point)) & 7;
        return effect == DROPEFFECT_COPY || effect == DROPEFFECT_MOVE ? (DWORD)effect : DROPEFFECT_NONE;
    }
    void startHover()
    {
        // Each enter or over call restarts the wait, so onHover runs only after 100 ms without
        // another one.
        stopHover();
        timer = (int)addTimer(kHoverMs, hover, nullptr, false);
    }
    void stopHover()
    {
        if (timer != -1)
            removeTimerByID((unsigned)timer);
        timer = -1;
    }
    // The pointer rested: tell the window that holds the capture (a table scrolling or
    // opening a branch under a drag) with a move at the same place.
    void onHover(IEvent*)
    {
        // The timer has fired: its id is forgotten without a removal, so a later stopHover leaves
        // it alone.
        timer = -1;
        HWND capture = GetCapture();
        if (!capture)
            return;
        POINT p = {last.x, last.y};
        ScreenToClient(capture, &p);
        // A wParam of 0 reports no button or key as held. The casts keep the low 16 bits, so a
        // point left of or above the window survives: x = -5 travels as 0xFFFB and reads back as
        // -5 when taken as a signed short.
        SendMessageA(capture, WM_MOUSEMOVE, 0, MAKELPARAM((WORD)(short)p.x, (WORD)(short)p.y));
    }

    Reference<IBase> owner;
    Reference<IWindow> window;
    Reference<IPasteHooks> hooks;
    IDropTargetHelper* image = nullptr;
    IDataObject* current = nullptr;
    POINTL last = {0, 0};
    int timer = -1;
    EventListener* hover;
};

}  // namespace

DragImageContext::DragImageContext()
{
    // A null bitmap handle means there is nothing to delete. From here on, a non-null handle means
    // that this context owns the bitmap.
    ZeroMemory(&image, sizeof image);
}

DragImageContext::~DragImageContext()
{
    // Still ours when the shell never took it.
    if (image.hbmpDragImage)
        DeleteObject(image.hbmpDragImage);
}

IDC* DragImageContext::createImageDC(Rect const& area, Point const& offset, Color const& key)
{
    Reference<IDC> screen = createScreenDC();
    if (!screen)
        return nullptr;
    IDC* memory = screen->createCompatibleDC();
    if (!memory)
        return nullptr;
    // Made from the screen DC, because a new memory DC holds a monochrome 1 by 1 bitmap and a
    // bitmap compatible with it would be monochrome too.
    HBITMAP bitmap = CreateCompatibleBitmap(screen->getHandle(), area.width(), area.height());
    if (!bitmap) {
        memory->release();
        return nullptr;
    }
    if (image.hbmpDragImage)
        DeleteObject(image.hbmpDragImage);  // a second image replaces the first
    image.sizeDragImage.cx = area.width();
    image.sizeDragImage.cy = area.height();
    image.ptOffset.x = offset.x;
    image.ptOffset.y = offset.y;
    image.hbmpDragImage = bitmap;
    image.crColorKey = key.value;
    Reference<IBitmap> wrapped = createBitmap(bitmap);
    memory->selectBitmap(wrapped);
    // Moves the area's corner to pixel (0, 0). For an area from (40, 20) to (140, 50) the bitmap
    // is 100 by 30, and a point painted at (45, 22) lands on (5, 2).
    memory->offsetWindowOrg(area.left, area.top);
    wrapped->detach();  // the bitmap outlives the DC
    return memory;
}

IDropSource* createDropSource(ICopyHooks* hooks, IDataObject* data)
{
    return new DropSource(hooks, data);
}

IDropTarget* createDropTarget(IBase* owner, IPasteHooks* hooks)
{
    IWindow* window = castTo<IWindow>(owner, CAST_WINDOW);
    if (!window)
        return nullptr;
    return new DropTarget(owner, window, hooks);
}

bool doDragging(IBase* source, ICopyHooks* hooks, Point const& point)
{
    unsigned effectFormat = dropEffectFormat();
    unsigned loopFormat = shellDragLoopFormat();
    // Our own reference to the source for the length of the modal loop.
    Reference<IBase> held(source);
    IDataObject* data = createDataObject(hooks);
    // Runs before the formats below are added, so an object the hooks left empty is destroyed
    // without a call to `released`.
    if (!hooks->fill(source, data)) {
        data->Release();
        return false;
    }
    Reference<DragImageContext> context = new DragImageContext();
    IDropSource* dropSource = createDropSource(hooks, data);
    DWORD both = DROPEFFECT_COPY | DROPEFFECT_MOVE, inLoop = 1;
    // Announces 1 | 2 = 3, the same choice of copy or move that DoDragDrop is allowed below.
    setData(data, effectFormat, &both, sizeof both);
    setData(data, loopFormat, &inLoop, sizeof inLoop);
    addSource(data, source);

    IDragSourceHelper* helper =
        static_cast<IDragSourceHelper*>(createCOMObject(kDragDropHelper, kDragSourceHelper));
    // The image is optional: without a helper, a window or a bitmap the drag goes on with plain
    // cursors. InitializeFromBitmap stores formats of its own through SetData, so the data object
    // must accept formats it does not know.
    if (helper) {
        IWindow* window = castTo<IWindow>(source, CAST_WINDOW);
        if (window && window->createDragImage(context, point) && context->image.hbmpDragImage) {
            // On success the shell owns the bitmap; on failure the context deletes it.
            if (helper->InitializeFromBitmap(&context->image, data) == S_OK)
                context->image.hbmpDragImage = nullptr;
        }
        helper->Release();
    }

    DWORD effect = DROPEFFECT_NONE;
    HRESULT r = DoDragDrop(data, dropSource, both, &effect);
    // The drop source goes before the data, because it holds `data` without a reference.
    dropSource->Release();
    context = nullptr;
    data->Release();
    // A release over nothing also ends with DRAGDROP_S_DROP, with no effect.
    return r == DRAGDROP_S_DROP && (effect & 7) != DROPEFFECT_NONE;
}

bool registerDropTarget(IBase* owner, IPasteHooks* hooks)
{
    IWindow* window = castTo<IWindow>(owner, CAST_WINDOW);
    if (!window) {
        cout << "TARGET IS NOT A WINDOW!" << endl;
        return false;
    }
    IDropTarget* target = createDropTarget(owner, hooks);
    // A window takes one drop target: if it already has one, OLE refuses, the old target stays and
    // the new one is destroyed by the Release below.
    HRESULT r = RegisterDragDrop(window->getHandle(), target);
    target->Release();  // OLE holds it on success
    return r == S_OK;
}

HRESULT unregisterDropTarget(IBase* owner)
{
    IWindow* window = castTo<IWindow>(owner, CAST_WINDOW);
    // Call this while the window handle still exists. Revoking drops OLE's reference to the
    // target, and with the target go its references to the owner and the hooks. A null handle
    // makes OLE return an error.
    return RevokeDragDrop(window ? window->getHandle() : nullptr);
}
