// The data object's COM contract, called directly: formats, GetData, QueryGetData,
// SetData replacing, enumeration and balanced reference counts.
#include <gtest/gtest.h>
#include <ole2.h>

#include <cstring>

#include "tests/gdi/log_capture.h"
#include "tests/ole/ole_hooks.h"
#include "tests/toolkit/test_windows.h"
#include "vuz/ole/com.h"
#include "vuz/ole/data_object.h"

using oletest::TextCopy;

namespace {

FORMATETC fmt(unsigned format, DWORD tymed = TYMED_HGLOBAL)
{
    FORMATETC f = {(CLIPFORMAT)format, nullptr, DVASPECT_CONTENT, -1, tymed};
    return f;
}

ULONG countOf(IUnknown* u)
{
    u->AddRef();
    return u->Release();
}

TEST(DataObject, FormatsReadBackAndReplace)
{
    Reference<TextCopy> hooks = new TextCopy("x");
    IDataObject* data = createDataObject(hooks);
    EXPECT_EQ(countOf(data), 1u);
    EXPECT_FALSE(hasData(data, CF_TEXT));

    uint32_t a = 0x11223344, b = 0x55667788;
    ASSERT_TRUE(setData(data, CF_TEXT, "first", 6));
    ASSERT_TRUE(setData(data, 0xC123, &a, sizeof a));
    ASSERT_TRUE(setData(data, CF_TEXT, "second", 7));  // replaces, keeps its place
    ASSERT_TRUE(setData(data, 0xC124, &b, sizeof b));
    EXPECT_TRUE(hasData(data, CF_TEXT));
    EXPECT_FALSE(hasData(data, CF_UNICODETEXT));

    char text[7] = {};
    ASSERT_TRUE(getData(data, CF_TEXT, text, sizeof text));
    EXPECT_STREQ(text, "second");
    // Longer than the block: refused, and the medium given back.
    char big[64];
    EXPECT_FALSE(getData(data, 0xC123, big, sizeof big));
    uint32_t back = 0;
    EXPECT_TRUE(getData(data, 0xC123, &back, sizeof back));
    EXPECT_EQ(back, a);

    // Lookup rules: a mask without HGLOBAL, another aspect or index, an absent format.
    FORMATETC f = fmt(CF_TEXT, TYMED_ISTREAM);
    STGMEDIUM m;
    EXPECT_EQ(data->QueryGetData(&f), DV_E_TYMED);
    EXPECT_EQ(data->GetData(&f, &m), DV_E_TYMED);
    f = fmt(CF_TEXT, TYMED_HGLOBAL | TYMED_ISTREAM);
    EXPECT_EQ(data->QueryGetData(&f), S_OK);
    f.dwAspect = DVASPECT_ICON;
    EXPECT_EQ(data->QueryGetData(&f), E_NOTIMPL);
    f = fmt(CF_TEXT);
    f.lindex = 0;
    EXPECT_EQ(data->QueryGetData(&f), E_NOTIMPL);
    f = fmt(CF_BITMAP);
    EXPECT_EQ(data->GetData(&f, &m), E_NOTIMPL);
    EXPECT_EQ(data->GetDataHere(&f, &m), E_NOTIMPL);
    EXPECT_EQ(data->GetCanonicalFormatEtc(&f, &f), E_NOTIMPL);
    EXPECT_EQ(data->DAdvise(&f, 0, nullptr, nullptr), E_NOTIMPL);

    // GetData hands out a copy: changing it leaves the stored block alone.
    f = fmt(CF_TEXT);
    ASSERT_EQ(data->GetData(&f, &m), S_OK);
    EXPECT_EQ(m.tymed, (DWORD)TYMED_HGLOBAL);
    EXPECT_EQ(GlobalSize(m.hGlobal), 7u);
    char* p = (char*)GlobalLock(m.hGlobal);
    p[0] = 'X';
    GlobalUnlock(m.hGlobal);
    ReleaseStgMedium(&m);
    ASSERT_TRUE(getData(data, CF_TEXT, text, sizeof text));
    EXPECT_STREQ(text, "second");

    // SetData without release copies the caller's block.
    HGLOBAL mine = GlobalAlloc(GMEM_MOVEABLE, 4);
    memcpy(GlobalLock(mine), "abc", 4);
    GlobalUnlock(mine);
    STGMEDIUM given = {};
    given.tymed = TYMED_HGLOBAL;
    given.hGlobal = mine;
    f = fmt(0xC125);
    EXPECT_EQ(data->SetData(&f, &given, FALSE), S_OK);
    GlobalFree(mine);
    char abc[4] = {};
    EXPECT_TRUE(getData(data, 0xC125, abc, 4));
    EXPECT_STREQ(abc, "abc");
    // A GDI handle with nobody to keep it alive cannot be held as a copy.
    STGMEDIUM gdi = {};
    gdi.tymed = TYMED_GDI;
    f = fmt(CF_BITMAP, TYMED_GDI);
    EXPECT_EQ(data->SetData(&f, &gdi, FALSE), E_NOTIMPL);

    // Enumeration: first positions kept, the replaced format listed once.
    IEnumFORMATETC* e = nullptr;
    EXPECT_EQ(data->EnumFormatEtc(DATADIR_SET, &e), E_NOTIMPL);
    EXPECT_EQ(data->EnumFormatEtc(DATADIR_GET, nullptr), E_POINTER);
    ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &e), S_OK);
    EXPECT_EQ(countOf(data), 2u);  // the enumerator holds the data object
    FORMATETC got[5];
    ULONG n = 0;
    EXPECT_EQ(e->Next(5, got, nullptr), S_FALSE);  // more than one needs a count
    EXPECT_EQ(e->Next(0, got, &n), S_FALSE);
    ASSERT_EQ(e->Next(5, got, &n), S_OK);
    ASSERT_EQ(n, 4u);
    EXPECT_EQ(got[0].cfFormat, CF_TEXT);
    EXPECT_EQ(got[1].cfFormat, 0xC123);
    EXPECT_EQ(got[2].cfFormat, 0xC124);
    EXPECT_EQ(got[3].cfFormat, 0xC125);
    EXPECT_EQ(got[0].tymed, (DWORD)TYMED_HGLOBAL);
    EXPECT_EQ(got[0].lindex, -1);
    EXPECT_EQ(e->Next(1, got, &n), S_FALSE);
    EXPECT_EQ(e->Reset(), S_OK);
    EXPECT_EQ(e->Skip(5), S_FALSE);  // fewer remain: does not move
    EXPECT_EQ(e->Skip(3), S_OK);
    IEnumFORMATETC* clone = nullptr;
    EXPECT_EQ(e->Clone(nullptr), E_POINTER);
    ASSERT_EQ(e->Clone(&clone), S_OK);
    EXPECT_EQ(clone->Next(1, got, nullptr), S_OK);
    EXPECT_EQ(got[0].cfFormat, 0xC125);
    EXPECT_EQ(e->Next(1, got, nullptr), S_OK);  // the original moves on its own
    EXPECT_EQ(got[0].cfFormat, 0xC125);
    void* asked = nullptr;
    EXPECT_EQ(clone->QueryInterface(IID_IDataObject, &asked), E_NOINTERFACE);
    EXPECT_EQ(asked, nullptr);
    EXPECT_EQ(clone->Release(), 0u);
    EXPECT_EQ(e->Release(), 0u);
    EXPECT_EQ(countOf(data), 1u);

    EXPECT_EQ(hooks->releases, 0);
    EXPECT_EQ(data->Release(), 0u);
    EXPECT_EQ(hooks->releases, 1);
    EXPECT_EQ(hooks->refCount(), 1);  // only the test's own reference is left
}

TEST(DataObject, QueryInterfaceAndEmptyRelease)
{
    Reference<TextCopy> hooks = new TextCopy("x");
    IDataObject* data = createDataObject(hooks);
    EXPECT_EQ(hooks->refCount(), 2);
    void* out = nullptr;
    EXPECT_EQ(data->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    ASSERT_EQ(data->QueryInterface(IID_IDataObject, &out), S_OK);
    EXPECT_EQ(out, (void*)data);
    EXPECT_EQ(data->Release(), 1u);
    EXPECT_EQ(data->QueryInterface(IID_IDropTarget, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    // Never filled: gone without a "released" call.
    EXPECT_EQ(data->Release(), 0u);
    EXPECT_EQ(hooks->releases, 0);
    EXPECT_EQ(hooks->refCount(), 1);
}

TEST(DataObject, LocalCopyMeansFromThisProcess)
{
    using namespace testwin;
    Probe* a = makeTop(Rect(Point(40, 40), Point(200, 120)), "a");
    Probe* b = makeTop(Rect(Point(300, 40), Point(200, 120)), "b");
    Reference<IWindow> ha(a), hb(b);
    Reference<TextCopy> hooks = new TextCopy("x");

    struct Case {
        char const* what;
        IBase* source;
        bool writeSource;
        IBase* target;
        bool writeTarget;
        bool local;
    };
    Reference<IBase> plain = new TextCopy("not a window");
    Case cases[] = {
        {"same window", a, true, a, true, true},
        {"another window of the program", a, true, b, true, true},
        {"no target recorded (the clipboard refused it)", a, true, nullptr, false, true},
        {"target reset after a leave", a, true, nullptr, true, false},
        {"no source recorded (another program)", nullptr, false, b, true, false},
        {"source not a window", plain, true, b, true, false},
    };
    for (Case const& c : cases) {
        IDataObject* data = createDataObject(hooks);
        if (c.writeSource) {
            EXPECT_TRUE(addSource(data, c.source)) << c.what;
        }
        if (c.writeTarget) {
            EXPECT_TRUE(addTarget(data, c.target)) << c.what;
        }
        EXPECT_EQ(isLocalCopy(data), c.local) << c.what;
        data->Release();
    }
    // A window of another process: the desktop's shell window.
    HWND foreign = GetShellWindow();
    if (!foreign)
        foreign = FindWindowA("Shell_TrayWnd", nullptr);
    if (foreign) {
        DWORD pid = 0;
        GetWindowThreadProcessId(foreign, &pid);
        ASSERT_NE(pid, GetCurrentProcessId());
        IDataObject* data = createDataObject(hooks);
        uint64_t h = (uint64_t)(uintptr_t)foreign;
        setData(data, dataSourceFormat(), &h, sizeof h);
        addTarget(data, b);
        EXPECT_FALSE(isLocalCopy(data)) << "a window of another process";
        data->Release();
    }
    a->destroy();
    b->destroy();
}

TEST(DataObject, FormatNamesAndDump)
{
    unsigned names[] = {dataSourceFormat(), dataTargetFormat(), dropEffectFormat(), shellDragLoopFormat()};
    char const* expected[] = {"RuVelo DataSource", "RuVelo DataTarget", "Preferred DropEffect",
                              "InShellDragLoop"};
    for (int i = 0; i < 4; ++i) {
        char name[128] = "";
        ASSERT_GT(GetClipboardFormatNameA(names[i], name, sizeof name), 0);
        EXPECT_STREQ(name, expected[i]);
        EXPECT_EQ(names[i], RegisterClipboardFormatA(expected[i]));
    }
    Reference<TextCopy> hooks = new TextCopy("x");
    IDataObject* data = createDataObject(hooks);
    setData(data, CF_TEXT, "t", 2);
    addSource(data, nullptr);
    LogCapture log;
    dumpFormats(data);
    std::string out = log.text();
    char line[200];
    snprintf(line, sizeof line,
             "clipformat= (1), medium=1, lindex=-1, aspect=1\nclipformat=RuVelo DataSource (%u), medium=1, "
             "lindex=-1, aspect=1\n",
             dataSourceFormat());
    EXPECT_EQ(out, line);
    data->Release();
}

TEST(DataObject, SharedQueryInterfaceAndCreation)
{
    Reference<TextCopy> hooks = new TextCopy("x");
    IDataObject* data = createDataObject(hooks);
    void* out = (void*)1;
    EXPECT_EQ(queryInterface(IID_IUnknown, nullptr, IID_IDataObject, data), E_POINTER);
    EXPECT_EQ(queryInterface(IID_IStream, &out, IID_IDataObject, data), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(queryInterface(IID_IUnknown, &out, IID_IDataObject, data), S_OK);
    EXPECT_EQ(data->Release(), 1u);
    data->Release();
    const GUID missing = {0x1d2f3a4b, 0x5c6d, 0x4e7f, {0x80, 0x91, 0xa2, 0xb3, 0xc4, 0xd5, 0xe6, 0xf7}};
    EXPECT_EQ(createCOMObject(missing, IID_IUnknown), nullptr);
}

}  // namespace
