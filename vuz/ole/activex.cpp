/*
 * Embeds an OLE control in a window: creates the COM object, activates it in place and returns the
 * handle of the window it made. The control gets a site object, through which it asks for its
 * parent window and its frame and sends status text. Those calls can come from inside DoVerb, so
 * the site must be complete before activation. Success is judged by whether the control can name a
 * window; if so the caller receives the control's reference, otherwise the embedding is undone.
 */
#include "vuz/ole/activex.h"

#include <ole2.h>

#include "foundation/base.h"
#include "foundation/stream.h"
#include "vuz/ole/com.h"
#include "vuz/statusbar/status_text.h"
#include "vuz/window/window.h"

// The message loop's header cannot stand beside OLE's (both name an IMessageFilter).
RUVELO_EXPORT IWindow* getMainWindow();

namespace {

// The site of one control: a client site, an in-place site and an in-place frame in one
// object with one count. The site supports no menus, toolbars, borders or accelerators;
// it passes on the control's status text.
class ControlSite final : public IOleClientSite, public IOleInPlaceSite, public IOleInPlaceFrame {
public:
    // Both are held for as long as the site lives; a null status is allowed and drops the
    // control's status text.
    ControlSite(IWindow* window, IStatusText* status) : window(window), status(status) {}

    // ---- IUnknown (one for all three) ----
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        // Each base has its own vtable, so the pointer has to be cast to the very interface asked
        // for.
        if (out && IsEqualGUID(iid, IID_IOleInPlaceSite)) {
            *out = static_cast<IOleInPlaceSite*>(this);
            AddRef();
            return S_OK;
        }
        return queryInterface(iid, out, IID_IOleClientSite, static_cast<IOleClientSite*>(this));
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)++count; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // Kept in a local because the member is gone after the delete.
        LONG left = --count;
        if (left <= 0)
            delete this;
        return left > 0 ? (ULONG)left : 0;
    }

    // ---- IOleClientSite ----
    HRESULT STDMETHODCALLTYPE SaveObject() override { return E_FAIL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

    // ---- IOleWindow (shared by the in-place site and frame) ----
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* out) override
    {
        if (!out)
            return E_POINTER;
        *out = window && window->isRealized() ? window->getHandle() : nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // ---- IOleInPlaceSite ----
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
    // Names this same object as the frame, with a count added that the control gives back. A null
    // document means there is no separate document window, and the zeroed info carries no
    // accelerators. The empty rectangles match the one given to DoVerb.
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                               LPRECT position, LPRECT clip,
                                               LPOLEINPLACEFRAMEINFO info) override
    {
        if (frame) {
            *frame = static_cast<IOleInPlaceFrame*>(this);
            AddRef();
        }
        if (document)
            *document = nullptr;
        if (position)
            ZeroMemory(position, sizeof *position);
        if (clip)
            ZeroMemory(clip, sizeof *clip);
        if (info)
            ZeroMemory(info, sizeof *info);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override { return S_OK; }

    // ---- IOleInPlaceUIWindow and IOleInPlaceFrame ----
    HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR text) override
    {
        if (!status)
            return S_OK;
        // The status field shows byte text: each 16-bit unit keeps its low byte.
        unsigned n = 0;
        while (text && text[n])
            ++n;
        // The extra byte keeps the size above zero when the text is null or empty; the string is
        // built by length, so no terminator is written. A unit of 0x00E9 becomes 0xE9, and 0x20AC
        // becomes 0xAC.
        char* bytes = new char[n + 1];
        for (unsigned i = 0; i < n; ++i)
            bytes[i] = (char)(text[i] & 0xFF);
        string s(bytes, n);
        delete[] bytes;
        Reference<IStatusText> sink(status);  // the sink may drop the site meanwhile
        sink->setText(s);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return E_NOTIMPL; }

private:
    // Private, so that outside code has to end the site through Release.
    ~ControlSite() {}

    Reference<IWindow> window;
    Reference<IStatusText> status;
    // Starts at 1 for the creator, who gives it back at the end of createActiveXControl.
    LONG count = 1;
};

// Undoes a half-made embedding: the control is closed without saving, loses its site
// and is released, so no window of it stays behind on the parent or the main window.
void discard(IOleObject* object, IUnknown* unknown)
{
    // Closed while the site is still attached, since a control may call back into it as it
    // deactivates. The two releases match the two references taken, one by QueryInterface and one
    // at creation.
    object->Close(OLECLOSE_NOSAVE);
    object->SetClientSite(nullptr);
    object->Release();
    unknown->Release();
}

}  // namespace

// On failure both the result and *control are null, provided control was given. On success
// *control carries one reference that the caller must release.
HWND createActiveXControl(IWindow* parent, _GUID const& clsid, IUnknown** control, IStatusText* status)
{
    if (control)
        *control = nullptr;
    if (!parent || !control) {
        cout << "createActiveXControl needs a parent window and a place for the control" << endl;
        return nullptr;
    }
    IUnknown* unknown = createCOMObject(clsid, IID_IUnknown);
    if (!unknown)
        return nullptr;
    IOleObject* object = nullptr;
    if (unknown->QueryInterface(IID_IOleObject, (void**)&object) != S_OK || !object) {
        cout << "no IOleObject" << endl;
        unknown->Release();
        return nullptr;
    }
    Reference<IWindow> keep(parent);
    ControlSite* site = new ControlSite(parent, status);
    IOleClientSite* clientSite = static_cast<IOleClientSite*>(site);

    DWORD misc = 0;
    // Some controls need their site before anything else and say so with this flag. The others
    // meet it first as the active site passed to DoVerb.
    if (object->GetMiscStatus(DVASPECT_CONTENT, &misc) == S_OK && (misc & OLEMISC_SETCLIENTSITEFIRST))
        object->SetClientSite(clientSite);
    IWindow* main = getMainWindow();
    HWND mainHandle = main && main->isRealized() ? main->getHandle() : nullptr;
    RECT position = {0, 0, 0, 0};
    // The result is not looked at: what counts is whether the control has a window afterwards.
    object->DoVerb(OLEIVERB_UIACTIVATE, nullptr, clientSite, 0, mainHandle, &position);

    HWND result = nullptr;
    IOleInPlaceObject* inPlace = nullptr;
    if (unknown->QueryInterface(IID_IOleInPlaceObject, (void**)&inPlace) != S_OK || !inPlace) {
        cout << "no IOleInPlaceObject" << endl;
    } else {
        HWND handle = nullptr;
        if (inPlace->GetWindow(&handle) != S_OK || !handle)
            cout << "GetWindow failed" << endl;
        else
            result = handle;
        inPlace->Release();
    }
    if (result) {
        *control = unknown;
        // The creation reference has moved to the caller through *control; the one on IOleObject
        // is no longer needed.
        object->Release();
    } else {
        discard(object, unknown);
    }
    // If the control never took the site, the count goes from 1 to 0 here and the site is deleted.
    clientSite->Release();  // the control keeps its own when it took the site
    return result;
}
