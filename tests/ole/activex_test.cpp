// The ActiveX host with a small in-process control of the test's own, registered for
// this process only: embedding, in-place activation, status text, resizing, teardown
// without leaks, and every failure path.
#include <gtest/gtest.h>
#include <ole2.h>

#include <string>
#include <vector>

#include "tests/gdi/log_capture.h"
#include "tests/toolkit/screen.h"
#include "tests/toolkit/test_windows.h"
#include "vuz/ole/activex.h"
#include "vuz/statusbar/status_text.h"

using testwin::Probe;

namespace {

// What the control was asked to do, and how it ends.
struct Record {
    // Constructors and destructors of both test classes adjust this count. Assigning a fresh
    // Record zeroes it, so a test has to check for leaks before it resets rec.
    int live = 0;
    bool siteBeforeVerb = false;
    bool gotVerb = false;
    HWND verbParent = (HWND)1;
    HWND window = nullptr;
    // Starts at a value that is not an OLECLOSE option, so a Close that never came cannot pass for
    // OLECLOSE_NOSAVE, which is 1.
    DWORD closeOption = 0xFFFF;
    bool siteCleared = false;
    // Starts away from 0, because 0 is the result the tests look for: the control's release was
    // the site's last.
    ULONG lastSiteRelease = 99;
    bool contextZeroed = false;
};
// Global because the tests read it after the control has deleted itself, and the destructor itself
// still writes to it.
Record rec;

enum Variant { GOOD, SITE_FIRST, NO_IN_PLACE, NO_WINDOW };
// The control reads this during its calls, not when it is constructed, so a test sets it before
// createActiveXControl.
Variant variant = GOOD;

// Both bases derive from IUnknown, and the single AddRef and Release here override both, so either
// interface pointer keeps the same object alive.
class TestControl final : public IOleObject, public IOleInPlaceObject {
public:
    TestControl() { ++rec.live; }
    ~TestControl()
    {
        // Cleaning up here as well as in Close covers a host that simply releases an active
        // control. After a proper shutdown both calls find null and do nothing.
        dropWindow();
        dropSite();
        --rec.live;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        *out = nullptr;
        // IUnknown is ambiguous with two bases, so it is answered through IOleObject every time.
        // COM identity needs the same pointer for each such query.
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IOleObject))
            *out = static_cast<IOleObject*>(this);
        else if ((IsEqualGUID(iid, IID_IOleInPlaceObject) || IsEqualGUID(iid, IID_IOleWindow)) &&
                 variant != NO_IN_PLACE)
            *out = static_cast<IOleInPlaceObject*>(this);
        if (!*out)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++count; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is copied first because no member may be read once the object has deleted
        // itself.
        ULONG left = --count;
        if (!left)
            delete this;
        return left;
    }

    // ---- IOleObject ----
    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* s) override
    {
        if (!s)
            rec.siteCleared = true;
        // gotVerb is still false only before DoVerb, so this tells a site handed over in advance
        // from one taken during activation.
        if (s && !rec.gotVerb)
            rec.siteBeforeVerb = true;
        // The new site is counted before the old one is dropped. If both are the same object, its
        // count then cannot reach zero in between.
        if (s)
            s->AddRef();
        dropSite();
        site = s;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** out) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Close(DWORD option) override
    {
        // Closing destroys the window but keeps the site; the reference to the site goes only with
        // SetClientSite(nullptr) or the destructor.
        rec.closeOption = option;
        dropWindow();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
    // Plays the control's side of in-place activation: take the site, ask its permission, fetch
    // the host window and frame, create a child window, send a status text, then report UI
    // activation.
    HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG, IOleClientSite* active, LONG, HWND parent,
                                     LPCRECT) override
    {
        // Must be set before the SetClientSite call below, or a site taken here would be recorded
        // as having arrived before the verb.
        rec.gotVerb = true;
        rec.verbParent = parent;
        if (verb != OLEIVERB_UIACTIVATE || !active)
            return E_NOTIMPL;
        // A site given earlier is kept; otherwise the active site passed with the verb becomes the
        // client site and is counted like any other.
        if (!site)
            SetClientSite(active);
        IOleInPlaceSite* inPlace = nullptr;
        if (active->QueryInterface(IID_IOleInPlaceSite, (void**)&inPlace) != S_OK)
            return E_FAIL;
        HWND host = nullptr;
        // The order matters through short-circuiting: OnInPlaceActivate is called only after
        // CanInPlaceActivate agrees, and the window is asked for only after both succeed.
        if (inPlace->CanInPlaceActivate() == S_OK && inPlace->OnInPlaceActivate() == S_OK &&
            inPlace->GetWindow(&host) == S_OK && host) {
            IOleInPlaceFrame* frame = nullptr;
            // The outputs start as junk (pointer 1, edges 1, bytes 0xAB), so zeros afterwards
            // prove that the site wrote them.
            IOleInPlaceUIWindow* document = (IOleInPlaceUIWindow*)1;
            RECT pos = {1, 1, 1, 1}, clip = {1, 1, 1, 1};
            OLEINPLACEFRAMEINFO info;
            memset(&info, 0xAB, sizeof info);
            if (inPlace->GetWindowContext(&frame, &document, &pos, &clip, &info) == S_OK && frame) {
                rec.contextZeroed = document == nullptr && pos.right == 0 && clip.right == 0 && info.cb == 0;
                // Created at 10 by 10, so the later resize is plainly visible. STATIC is a system
                // window class and needs no registration.
                window = CreateWindowExA(0, "STATIC", "control", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, host,
                                         nullptr, nullptr, nullptr);
                rec.window = window;
                // A unit above 0xFF keeps its low byte in the status field.
                frame->SetStatusText(L"ready \x263A");
                // GetWindowContext hands out a counted frame pointer, which the caller must
                // release or the site side would leak.
                frame->Release();
            }
            inPlace->OnUIActivate();
        }
        inPlace->Release();
        // Success is returned even when activation was refused above; window is then still null,
        // and GetWindow reports the failure.
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD aspect, DWORD* status) override
    {
        *status = variant == SITE_FIRST ? OLEMISC_SETCLIENTSITEFIRST : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

    // ---- IOleInPlaceObject ----
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* out) override
    {
        // The window does exist in this variant and is only withheld, so the test can check that
        // the host still has it destroyed.
        if (variant == NO_WINDOW)
            return E_FAIL;
        *out = window;
        return window ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE UIDeactivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT pos, LPCRECT) override
    {
        // A RECT holds edges while MoveWindow wants a size: left 10 and right 110 give a width of
        // 100.
        MoveWindow(window, pos->left, pos->top, pos->right - pos->left, pos->bottom - pos->top, TRUE);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return E_NOTIMPL; }

private:
    void dropWindow()
    {
        if (window)
            DestroyWindow(window);
        window = nullptr;
    }
    void dropSite()
    {
        // Release returns the count that remains, so 0 means nobody else still held the site. With
        // no site the earlier record stays untouched.
        if (site)
            rec.lastSiteRelease = site->Release();
        site = nullptr;
    }
    IOleClientSite* site = nullptr;
    HWND window = nullptr;
    // Starts at 1 for the creator; Factory gives that reference up once the caller has its own.
    ULONG count = 1;
};

// A COM object without IOleObject.
class Plain final : public IUnknown {
public:
    Plain() { ++rec.live; }
    ~Plain() { --rec.live; }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        // Refuses everything but IUnknown, so creation succeeds and the host fails only when it
        // asks for IOleObject.
        if (IsEqualGUID(iid, IID_IUnknown)) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++count; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG left = --count;
        if (!left)
            delete this;
        return left;
    }

private:
    ULONG count = 1;
};

template <class T>
class Factory : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IClassFactory)) {
            *out = this;
            // No AddRef is needed, as this factory's counts are constants and its lifetime does
            // not depend on them.
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // static lifetime
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        if (outer)
            return CLASS_E_NOAGGREGATION;
        T* object = new T();
        HRESULT r = object->QueryInterface(iid, out);
        // A successful query raised the count from 1 to 2, and this leaves 1 for the caller. After
        // a failed query it drops 1 to 0 and deletes the object.
        object->Release();
        return r;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

const CLSID kControl = {0x6b1f0a52, 0x3c1e, 0x4a7d, {0x9b, 0x21, 0x5e, 0x0d, 0x7c, 0x44, 0x18, 0xa1}};
const CLSID kPlain = {0x6b1f0a53, 0x3c1e, 0x4a7d, {0x9b, 0x21, 0x5e, 0x0d, 0x7c, 0x44, 0x18, 0xa1}};
// Never registered, so creating it must fail. The three ids differ only in the last digit of their
// first field.
const CLSID kMissing = {0x6b1f0a54, 0x3c1e, 0x4a7d, {0x9b, 0x21, 0x5e, 0x0d, 0x7c, 0x44, 0x18, 0xa1}};

class FakeStatus : public IStatusText {
public:
    void setText(string const& text) override { texts.push_back(std::string(text.c_str(), text.length())); }
    std::vector<std::string> texts;
};

class ActiveX : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Function statics outlive the registrations, which hold pointers to them until
        // TearDownTestSuite revokes the cookies.
        static Factory<TestControl> controls;
        static Factory<Plain> plains;
        ASSERT_EQ(
            CoRegisterClassObject(kControl, &controls, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie1),
            S_OK);
        ASSERT_EQ(CoRegisterClassObject(kPlain, &plains, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie2),
                  S_OK);
    }
    static void TearDownTestSuite()
    {
        CoRevokeClassObject(cookie1);
        CoRevokeClassObject(cookie2);
    }
    void SetUp() override
    {
        // Both are globals, so without this reset one test's results and variant would carry over
        // into the next.
        rec = Record();
        variant = GOOD;
        host = testwin::makeTop(Rect(Point(100, 100), Point(320, 240)), "host");
        held = host;
        status = new FakeStatus();
    }
    void TearDown() override
    {
        host->destroy();
        EXPECT_EQ(status->refCount(), 1);  // the site let the sink go
    }
    static DWORD cookie1, cookie2;
    Probe* host;
    Reference<IWindow> held;
    Reference<FakeStatus> status;
};
DWORD ActiveX::cookie1, ActiveX::cookie2;

TEST_F(ActiveX, EmbeddedActivatedResizedAndReleased)
{
    Variant variants[] = {GOOD, SITE_FIRST};
    for (Variant v : variants) {
        rec = Record();
        variant = v;
        // The sink is shared by both passes; without clearing, the second would see two texts
        // instead of one.
        status->texts.clear();
        IUnknown* control = nullptr;
        HWND hwnd = createActiveXControl(host, kControl, &control, status);
        ASSERT_NE(hwnd, nullptr);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(hwnd, rec.window);
        EXPECT_EQ(GetParent(hwnd), host->getHandle());
        // A control that asks for its site first has it before activation.
        EXPECT_EQ(rec.siteBeforeVerb, v == SITE_FIRST);
        EXPECT_EQ(rec.live, 1);
        EXPECT_TRUE(rec.contextZeroed);  // no document window, no rectangles, no frame info
        ASSERT_EQ(status->texts.size(), 1u);
        // The unit 0x263A keeps only its low byte 0x3A, which is a colon.
        EXPECT_EQ(status->texts[0], "ready :");

        // The host grows; the caller sizes the control to the host's client area.
        host->setBounds(nullptr, Rect(Point(100, 100), Point(500, 300)), 0);
        screen::settle();
        RECT client;
        GetClientRect(host->getHandle(), &client);
        IOleInPlaceObject* inPlace = nullptr;
        ASSERT_EQ(control->QueryInterface(IID_IOleInPlaceObject, (void**)&inPlace), S_OK);
        inPlace->SetObjectRects(&client, &client);
        inPlace->Release();
        RECT r;
        GetClientRect(hwnd, &r);
        EXPECT_EQ(r.right, client.right);
        EXPECT_EQ(r.bottom, client.bottom);
        // The control began 10 wide, so a width above 300 can only come from SetObjectRects.
        EXPECT_GT(r.right, 320 - 20);

        // Teardown: the control goes, its window with it, and the site's last count.
        IOleObject* object = nullptr;
        ASSERT_EQ(control->QueryInterface(IID_IOleObject, (void**)&object), S_OK);
        object->Close(OLECLOSE_NOSAVE);
        object->SetClientSite(nullptr);
        // Gives back the reference from QueryInterface, so the control's own Release below is the
        // last and returns 0.
        object->Release();
        EXPECT_EQ(control->Release(), 0u);
        EXPECT_EQ(rec.live, 0);
        EXPECT_FALSE(IsWindow(hwnd));
        EXPECT_EQ(rec.lastSiteRelease, 0u);
        EXPECT_EQ(status->refCount(), 1);
    }
}

TEST_F(ActiveX, WithoutStatusSinkTextsAreDropped)
{
    IUnknown* control = nullptr;
    HWND hwnd = createActiveXControl(host, kControl, &control, nullptr);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_TRUE(status->texts.empty());
    // Neither Close nor SetClientSite(nullptr) comes first, so the destructor alone has to drop
    // the window and the site.
    control->Release();  // released while active: it still cleans up
    EXPECT_EQ(rec.live, 0);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(rec.lastSiteRelease, 0u);
}

TEST_F(ActiveX, FailuresLeaveNothingBehind)
{
    struct Case {
        char const* what;
        CLSID clsid;
        Variant variant;
        char const* line;  // null: fails silently
        // True where DoVerb has run before the failure, so there is a window and a site to undo.
        bool activated;
    };
    Case cases[] = {
        {"class id that does not exist", kMissing, GOOD, nullptr, false},
        {"object without IOleObject", kPlain, GOOD, "no IOleObject\n", false},
        {"control without IOleInPlaceObject", kControl, NO_IN_PLACE, "no IOleInPlaceObject\n", true},
        {"control whose window cannot be had", kControl, NO_WINDOW, "GetWindow failed\n", true},
    };
    for (Case const& c : cases) {
        rec = Record();
        variant = c.variant;
        // Non-null on entry, so finding null afterwards proves that the failing call cleared it.
        IUnknown* control = (IUnknown*)1;
        // Made anew for each case, so a line logged by one cannot satisfy the next.
        LogCapture log;
        EXPECT_EQ(createActiveXControl(host, c.clsid, &control, status), nullptr) << c.what;
        EXPECT_EQ(control, nullptr) << c.what;
        if (c.line)
            EXPECT_NE(log.text().find(c.line), std::string::npos) << c.what << ": " << log.text();
        else
            EXPECT_EQ(log.text(), "") << c.what;
        EXPECT_EQ(rec.live, 0) << c.what;
        if (c.activated) {
            // Closed without saving, its site cleared, its window gone.
            EXPECT_EQ(rec.closeOption, (DWORD)OLECLOSE_NOSAVE) << c.what;
            EXPECT_TRUE(rec.siteCleared) << c.what;
            // Checked first because IsWindow is also false for null; the window must have existed
            // for its absence to mean anything.
            EXPECT_NE(rec.window, nullptr) << c.what;
            EXPECT_FALSE(IsWindow(rec.window)) << c.what;
        }
        // The site went too: it held the sink.
        EXPECT_EQ(status->refCount(), 1) << c.what;
    }
    // No parent window: refused before anything is made.
    IUnknown* control = nullptr;
    LogCapture log;
    EXPECT_EQ(createActiveXControl(nullptr, kControl, &control, status), nullptr);
    EXPECT_EQ(rec.live, 0);
}

}  // namespace
