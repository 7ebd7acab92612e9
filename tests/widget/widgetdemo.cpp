// widgetdemo: one form with every widget, in a scrollable field pane; closes
// with its window. Run it inside the test namespace:
//     tools/ns.sh tools/winerun build/win/tests/widget/widgetdemo.exe
// (add `--shot FILE.bmp` to save a screenshot of the form and quit).
#include <stdio.h>
#include <string.h>

#include "tests/widget/widget_fixture.h"
#include "vuz/gdi/dc.h"
#include "vuz/widget/check_box.h"
#include "vuz/widget/combo_box.h"
#include "vuz/widget/compact_buttons.h"
#include "vuz/widget/field_pane.h"
#include "vuz/widget/framed_pane.h"
#include "vuz/widget/ip_address_edit.h"
#include "vuz/widget/label.h"
#include "vuz/widget/scroll_bar.h"
#include "vuz/widget/static_box.h"
#include "vuz/widget/text_edit.h"
#include "vuz/window/message_loop.h"

using namespace widgettest;

namespace {

IWindow* createStaticLabel()
{
    return createLabel(string("3d 04:05:06"), true);
}

// Adds a row below those already in the pane: the last argument names no row to follow, so rows
// stand in the order of the calls. A null extra gives a row with one field.
void row(IFieldPane* pane, char const* label, IWindow* field, IWindow* extra = nullptr)
{
    pane->insertRowAfter(createLabel(string(label), false), field, extra, nullptr);
}

// Fills the pane before it has any window: the widgets are only connected here, and the caller
// puts the returned pane into a form, which is then created and laid out.
IFieldPane* buildForm()
{
    IFieldPane* form = createFieldPane(true);
    IWindow* address = createIPAddressEdit();
    address->setText(string("127.0.0.1"));
    row(form, "Connect To:", address);
    IWindow* login = createTextEdit(false, false, false);
    login->setText(string("admin"));
    row(form, "Login:", login);
    ITextEdit* password = static_cast<ITextEdit*>(createTextEdit(false, false, false));
    password->setPasswordChar('*');
    password->setText(string("secret"));
    row(form, "Password:", password);
    ITextEdit* cue = static_cast<ITextEdit*>(createTextEdit(false, false, false));
    // No text is set on this edit, since a cue shows while an edit is empty.
    cue->setCueText(string("optional"));
    row(form, "Note:", cue);
    form->insertFullRowAfter(createSeparator(false), nullptr);
    row(form, "", createCheckBox(string("Keep Password")), createCheckBox(string("Open In New Window")));
    // Both buttons are made with the same band, which ties them into one choice, and they share
    // one row as field and extra.
    IRadioBand* band = createRadioBand();
    IWindow* r1 = createRadioButton(string("TCP"), band);
    IWindow* r2 = createRadioButton(string("MAC"), band);
    row(form, "Mode:", r1, r2);
    // Selected once the pane holds the buttons: a widget telling its listeners
    // holds itself meanwhile, and a widget nobody holds yet would go with that.
    band->select(static_cast<ICheckBox*>(r1));
    row(form, "Interface:", createComboBox(numberedEnum(30, "ether"), false));
    IComboBox* editable = static_cast<IComboBox*>(createComboBox(numberedEnum(5, "profile-"), true));
    row(form, "Profile:", editable);
    // Value 2 of the five numbered entries is the one named "profile-02".
    editable->setValue(2);
    ITextEdit* notes = static_cast<ITextEdit*>(createTextEdit(true, false, true));
    notes->setHeightLines(3);
    notes->setWidthChars(24);
    // The string is UTF-8 with characters of two, three and four bytes; the four-byte one takes
    // two units in UTF-16, so this field also exercises text where a character is more than one
    // unit.
    notes->setText(
        string("Multi-line, wide text:\r\n\xc5\xa0\xc4\xb7\xc4\xab \xe2\x82\xac \xf0\x9f\x98\x80"));
    row(form, "Comment:", notes);

    IFieldPane* inner = createFieldPane(false);
    inner->insertRowAfter(createLabel(string("Uptime:"), false), createStaticLabel(), nullptr, nullptr);
    IMeter* meter = static_cast<IMeter*>(createMeter());
    meter->setLevel(60);
    inner->insertRowAfter(createLabel(string("Level:"), false), meter, nullptr, nullptr);
    // Two thresholds split the range 0 to 100 into three bands, so there are two names but three
    // colours.
    vector<int> thresholds;
    thresholds.push_back(50);
    thresholds.push_back(80);
    vector<string> names;
    names.push_back(string("low"));
    names.push_back(string("high"));
    vector<Color> colours;
    colours.push_back(Color(0, 160, 0));
    colours.push_back(Color(230, 160, 0));
    colours.push_back(Color(220, 0, 0));
    IBarHistory* history =
        static_cast<IBarHistory*>(createBarHistory(string("CPU"), 12, 0, 100, thresholds, names, colours));
    // 37 and 100 share no factor, so the 40 values all differ and jump about the range: 0, 37, 74,
    // 11, 48, 85 and so on, reaching all three bands.
    for (int i = 0; i < 40; ++i)
        history->addValue((i * 37) % 100);
    inner->insertRowAfter(createLabel(string("Load:"), false), history, nullptr, nullptr);
    IScrollBar* bar = static_cast<IScrollBar*>(createScrollBar(false));
    // The range is set first, so that position 30 falls inside it: 0 to 99 with a page of 10.
    bar->setRange(0, 99, 10, false);
    bar->setPosition(30);
    inner->insertRowAfter(createLabel(string("Scroll:"), false), bar, nullptr, nullptr);
    inner->insertRowAfter(createLabel(string("Identity:"), false),
                          createStaticBox(string("a selectable read-only text, too long to show whole"), 0),
                          createCompactButtons(nullptr, nullptr, 2), nullptr);
    inner->insertRowAfter(createLabel(string("Help:"), false), new LinkLabel(string("What is this?")),
                          nullptr, nullptr);
    IFramedPane* frame = createFramedPane(string("Status"));
    frame->setCenter(inner);
    form->insertFullRowAfter(frame, nullptr);
    IWindow* header = createHeader(string("More Fields"));
    IFieldPane* more = createFieldPane(false);
    more->insertRowAfter(createLabel(string("Extra:"), false), createTextEdit(false, false, false), nullptr,
                         nullptr);
    header->add(more);
    form->insertFullRowAfter(header, nullptr);
    // Twenty more rows make the content taller than the 640 pixel window, so the pane has to
    // scroll.
    for (int i = 0; i < 20; ++i) {
        char name[32];
        sprintf(name, "Field %d:", i + 1);
        IWindow* e = createTextEdit(false, false, false);
        e->setText(string(name));
        row(form, name, e);
    }
    return form;
}

}  // namespace

int main(int argc, char** argv)
{
    IFieldPane* form = buildForm();
    FormWindow* window = makeForm(Rect(Point(60, 40), Point(520, 640)), form);
    window->setText(string("RuVelo widgets"));
    // Makes WM_CLOSE post the quit message. FormWindow leaves this off by default, so closing a
    // form in a test does not post one.
    window->quitOnClose = true;
    window->layout();
    // The switch and the file name are both needed; with other arguments the demo runs until it is
    // closed.
    if (argc == 3 && strcmp(argv[1], "--shot") == 0) {
        // 50 rounds of 20 ms give the form about a second to appear and paint. PeekMessageA does
        // not block, so the loop also ends when no message comes.
        for (int i = 0; i < 50; ++i) {
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&m);
                DispatchMessageA(&m);
            }
            Sleep(20);
        }
        // This DC covers the whole screen, so the window's screen bounds serve as source
        // coordinates. The copy holds what is visible there, the window's frame included.
        HDC screen = GetDC(nullptr);
        Rect b = window->getBounds();
        HDC mem = CreateCompatibleDC(screen);
        // Made to match the screen DC: a new memory DC starts with a monochrome bitmap, and a
        // bitmap compatible with that would lose the colours.
        HBITMAP bmp = CreateCompatibleBitmap(screen, b.width(), b.height());
        SelectObject(mem, bmp);
        BitBlt(mem, 0, 0, b.width(), b.height(), screen, b.left, b.top, SRCCOPY);
        BITMAPINFOHEADER bi;
        memset(&bi, 0, sizeof bi);
        bi.biSize = sizeof bi;
        bi.biWidth = b.width();
        // A positive height asks for the rows from the bottom up, which is how a BMP file with a
        // positive height stores them.
        bi.biHeight = b.height();
        bi.biPlanes = 1;
        bi.biBitCount = 24;
        // Rows of a DIB are padded to a multiple of four bytes: 521 pixels take 1563 bytes,
        // rounded up to 1564, while 520 pixels take 1560 and need no padding.
        int stride = (b.width() * 3 + 3) & ~3;
        vector<char> pixels;
        pixels.resize(stride * b.height(), 0);
        GetDIBits(mem, bmp, 0, b.height(), &pixels[0], (BITMAPINFO*)&bi, DIB_RGB_COLORS);
        FILE* f = fopen(argv[2], "wb");
        if (f) {
            BITMAPFILEHEADER fh;
            memset(&fh, 0, sizeof fh);
            fh.bfType = 0x4D42;
            // The pixels follow both headers directly, as 24 bit colour needs no palette: 14 + 40
            // = 54. A shot of 520 by 640 has 1560 * 640 = 998400 pixel bytes, so the file size is
            // 998454.
            fh.bfOffBits = sizeof fh + sizeof bi;
            fh.bfSize = fh.bfOffBits + pixels.size();
            fwrite(&fh, sizeof fh, 1, f);
            fwrite(&bi, sizeof bi, 1, f);
            fwrite(&pixels[0], pixels.size(), 1, f);
            fclose(f);
        }
        return 0;
    }
    setMainWindow(window);
    // The loop has no exit of its own, so the program can end only from inside a call.
    for (;;)
        processNextMessage();
}
