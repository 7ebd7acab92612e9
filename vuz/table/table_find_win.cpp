// The table's find box and find keys: a text edit adopted as the find box searches the
// cells as its text changes; "/" and Ctrl+F focus it, Ctrl+G and F3 find the next match,
// Escape in the box clears it and gives the focus back to the table.
#include "vuz/table/table.h"

#include "vuz/widget/text_edit.h"

#include "vuz/table/table_draw.h"

using namespace table_draw;

namespace {

// Ties a text edit to the search of the table model. setFindBox attaches the listeners and makes
// the table the edit's partner; a text change then searches with the flag false, and findNext
// searches the same text with true. Characters and key codes both go through findKey, whose result
// tells whether the key was used. Without a find box the handlers do nothing.
class FindHint : public IHintSource {
public:
    string hint() override { return string("F3 - Find Next"); }
};

}  // namespace

void TableWindow::setFindBox(IWindow* box)
{
    Reference<ITextEdit> old(findBox);
    if (old) {
        old->removeChangeListener(findChangeListener);
        old->removeFocusListener(findFocusListener);
        old->setPartner(nullptr);
        findBox = nullptr;
    }
    // The old box is already detached here, so null or a window that is no text edit simply leaves
    // the table without a find box.
    ITextEdit* edit = box ? static_cast<ITextEdit*>(box->cast(CAST_TEXT_EDIT)) : nullptr;
    if (!edit)
        return;
    findBox = edit;
    // Created once and reused for later boxes, so the removal above names the same listener that
    // was added.
    if (!findChangeListener)
        findChangeListener = createListener(this, &TableWindow::onFindChanged);
    if (!findFocusListener)
        findFocusListener = createListener(this, &TableWindow::onFindFocus);
    edit->addChangeListener(findChangeListener);
    edit->addFocusListener(findFocusListener);
    edit->setPartner(this);
    edit->setCueText(string("Find"));
}

void TableWindow::onFindChanged(IEvent*)
{
    Reference<ITextEdit> box(findBox);
    if (!box)
        return;
    tableModel.find(box->getText(), false);
    updateBar();
    invalidate(false);
}

void TableWindow::onFindFocus(IEvent*)
{
    if (!findBox)
        return;
    if (!findHint)
        findHint = new FindHint();
    findBox->setHintSource(findHint);
}

void TableWindow::findNext()
{
    if (!findBox)
        return;
    tableModel.find(findBox->getText(), true);
    updateBar();
    invalidate(false);
}

bool TableWindow::findKey(int key, bool typed)
{
    Reference<ITextEdit> box(findBox);
    if (!box)
        return false;
    // The comma expression moves the focus and yields true, which reports the character as used.
    if (typed)
        return key == '/' && (box->requestFocus(), true);
    bool ctrl = keyDown(VK_CONTROL);
    if (ctrl && key == 'F') {
        box->requestFocus();
        return true;
    }
    if (ctrl && key == 'G') {
        findNext();
        return true;
    }
    if (key == VK_F3 && !ctrl) {
        if (box->getText().empty())
            box->requestFocus();
        else
            findNext();
        return true;
    }
    // Escape counts only while the box has the focus; otherwise it is left to the caller.
    if (key == VK_ESCAPE && box->hasFocus()) {
        box->setText(string());
        tableModel.clearFind();
        requestFocus();
        invalidate(false);
        return true;
    }
    return false;
}

int TableWindow::findDialogCode(MSG* msg)
{
    // Claims Escape from the dialog's keyboard handling, which would otherwise take it as Cancel.
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE && findBox && findBox->hasFocus())
        return DLGC_WANTALLKEYS;
    return 0;
}

bool TableWindow::onChar(char c, int)
{
    // The cast keeps characters above 127 from becoming negative key values.
    return findKey(static_cast<unsigned char>(c), true);
}
