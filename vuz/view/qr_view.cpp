// The picture view: a read-only text view whose edit is a Unicode control in a tiny
// fixed font, showing the router's "#"/" " picture as blocks.
#include "vuz/gdi/font.h"
#include "vuz/view/text_view.h"
#include "vuz/view/view_label.h"
#include "vuz/widget/text_edit.h"

namespace {

class QrView : public TextView {
public:
    QrView(string const& name, string* value, IConvertor* convertor, unsigned int lines)
        : TextView(name, value, convertor, 2 * lines + 20, lines)
    {}
    // The form's label already ends in ":".
    IWindow* createLabel() override { return createViewLabel(name); }
    ITextEdit* createEdit(bool) override
    {
        // Always multi-line and wide: the blocks are not in every ANSI code page.
        ITextEdit* e = castTo<ITextEdit>(createTextEdit(true, false, true), CAST_TEXT_EDIT);
        if (!e)
            return nullptr;
        e->setEditable(false);
        font = createFont(4, false, false, true, 0);
        if (font)
            e->setFont(font);
        return e;
    }
    void formatValue(string& out) override { out = qrPictureText(*static_cast<string*>(valuePointer)); }
    // Nothing to write back: the picture is the router's.
    void commit() override {}
    bool isModified() override { return false; }

private:
    Reference<IFont> font;
};

}  // namespace

IView* qrView(string const& name, string* value, IConvertor* convertor, unsigned int lines)
{
    return new QrView(name, value, convertor, lines ? lines : 1);
}
