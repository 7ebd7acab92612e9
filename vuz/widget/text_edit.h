#pragma once
// Text edits behind one interface: the single-line edit (self-drawn, with its
// own editing engine: text, extents, horizontal scrolling, selection, caret,
// keys, clipboard, password masking and a cue text) and the multi-line edit (a
// thin wrapper over the native EDIT control).
#include "foundation/export.h"
#include "vuz/gdi/font.h"
#include "vuz/widget/widget.h"
#include "vuz/window/window.h"

class RUVELO_EXPORT ITextEdit : public IWindow {
public:
    virtual void setWidthChars(int n) = 0;
    virtual void setHeightLines(int n) = 0;
    virtual void setFont(IFont* font) = 0;
    virtual void setEditable(bool editable) = 0;
    virtual bool isEditable() = 0;
    virtual void setPasswordChar(char c) = 0;
    virtual void setCueText(string const& text) = 0;
    virtual void setPartner(IWindow* partner) = 0;
    virtual void addChangeListener(EventListener* l) = 0;
    virtual void removeChangeListener(EventListener* l) = 0;
    virtual void addCharListener(EventListener* l) = 0;
    virtual void removeCharListener(EventListener* l) = 0;
    virtual void addKeyListener(EventListener* l) = 0;
    virtual void removeKeyListener(EventListener* l) = 0;
    virtual void addFocusListener(EventListener* l) = 0;
    virtual void removeFocusListener(EventListener* l) = 0;
    virtual void addBlurListener(EventListener* l) = 0;
    virtual void removeBlurListener(EventListener* l) = 0;
    virtual void setSelection(int start, int end) = 0;
    virtual void getSelection(int* start, int* end) = 0;
    virtual void setHintSource(IHintSource* source) = 0;
    virtual void cut() = 0;
    virtual void copy() = 0;
    virtual void paste() = 0;
    virtual void clear() = 0;
};

// The longest text typing can make; pasting and setText are not limited.
enum : unsigned { TEXT_EDIT_TYPING_LIMIT = 4096 };

class RUVELO_EXPORT TextEdit : public ITextEdit, public IStatic {
public:
    TextEdit();
    ~TextEdit() override;

    // IWindow
    void realize(IWindow* parent) override;
    void destroyed() override;
    void* cast(unsigned id) override;
    void paint(IDC* dc) override;
    bool onLButtonDown(int keys, Point const& p) override;
    bool onLButtonUp(int keys, Point const& p) override;
    bool onLButtonDblClick(int keys, Point const& p) override;
    bool onRButtonUp(int keys, Point const& p) override;
    bool onMouseMove(int keys, Point const& p) override;
    HCURSOR getCursor(Point const& p) override;
    void onFocus() override;
    void onFocusLost() override;
    bool onKeyDown(int key, int flags) override;
    bool onChar(char c, int flags) override;
    bool onTypedUnit(unsigned unit, char ansi, int flags) override;
    IWindow* getTooltipWindow(Point const& p) override;
    void layout() override;
    Point computeSize(int w, int h) override;
    int getBaseline(int height) override;
    void dpiChanged() override;
    string getText() override;
    void setText(string const& text) override;
    void setForeground(Color const& c) override;
    Color getForeground() override { return textColour; }
    int getDialogCode(MSG* msg) override;

    // ITextEdit
    void setWidthChars(int n) override;
    void setHeightLines(int) override {}
    void setFont(IFont* font) override;
    void setEditable(bool editable) override;
    bool isEditable() override { return editable; }
    void setPasswordChar(char c) override;
    void setCueText(string const& text) override;
    void setPartner(IWindow* partner) override { this->partner = partner; }
    void addChangeListener(EventListener* l) override { addHeldListener(changeListeners, l); }
    void removeChangeListener(EventListener* l) override { removeHeldListener(changeListeners, l); }
    void addCharListener(EventListener* l) override { addHeldListener(charListeners, l); }
    void removeCharListener(EventListener* l) override { removeHeldListener(charListeners, l); }
    void addKeyListener(EventListener* l) override { addHeldListener(keyListeners, l); }
    void removeKeyListener(EventListener* l) override { removeHeldListener(keyListeners, l); }
    void addFocusListener(EventListener* l) override { addHeldListener(focusListeners, l); }
    void removeFocusListener(EventListener* l) override { removeHeldListener(focusListeners, l); }
    void addBlurListener(EventListener* l) override { addHeldListener(blurListeners, l); }
    void removeBlurListener(EventListener* l) override { removeHeldListener(blurListeners, l); }
    void setSelection(int start, int end) override;
    void getSelection(int* start, int* end) override;
    void setHintSource(IHintSource* source) override { hintSource = source; }
    void cut() override;
    void copy() override;
    void paste() override;
    void clear() override;

    // The editing state, read by tests and by the widgets built on the edit.
    int getFirstVisible() const { return first; }
    int getCaret() const { return caret; }
    int getAnchor() const { return anchor; }
    int getEnd() const { return selEnd; }
    vector<int> const& getExtents() const { return extents; }
    // The caret's x within the edit, and the character index at an x offset from
    // the edit's left edge.
    int caretX();
    int indexAt(int x);
    // The text as drawn (the password character repeated when one is set).
    string displayedText();

protected:
    void measure();
    void bringCaretIntoView();
    void fillAfterShortening();
    void moveSelection(bool extend);
    bool deleteSelection();
    void typed(unsigned code);
    // Puts one typed character (its bytes: ANSI, or UTF-8 in a password edit) at
    // the caret in place of the selection.
    void insertTyped(string const& character);
    // Inserts bytes at a character index; the number of characters they made.
    int insertAt(int at, string const& bytes);
    void eraseAt(int at, int count);
    void fireChange();
    void runMenuChoice(int id);

    int widthChars = 5;
    Point cached;
    Color textColour;
    Color background;
    Reference<IFont> font;
    IWindow* partner = nullptr;
    char passwordChar = 0;
    string cueText;
    Reference<IHintSource> hintSource;
    // The text; in a password edit one placeholder per character, whose UTF-8
    // bytes are in `chars`: a password is typed in any language and reaches the
    // program as UTF-8, whatever the code page, while every index counts
    // characters. Other edits keep the ANSI code page the drawing uses.
    string text;
    vector<string> chars;
    // The first half of a character typed as two UTF-16 units.
    unsigned highSurrogate = 0;
    int first = 0;
    int caret = -1;
    vector<int> extents;
    int anchor = 0;
    int selEnd = 0;
    bool editable = true;
    bool selecting = false;
    vector<EventListener*> focusListeners, blurListeners, changeListeners, charListeners, keyListeners;
};

// Ids of the edit's context menu (the command ids are these plus one: a popup
// menu's answer of 0 means that nothing was chosen).
enum : int {
    EDIT_MENU_CUT = 0,
    EDIT_MENU_COPY = 1,
    EDIT_MENU_PASTE = 2,
    EDIT_MENU_DELETE = 3,
    EDIT_MENU_SELECT_ALL = 5,
};

// A single-line edit (multiLine false) or a native multi-line edit; enterToDialog
// leaves Enter to the dialog, unicode makes a wide-character control whose text
// still passes through the toolkit as UTF-8.
RUVELO_EXPORT IWindow* createTextEdit(bool multiLine, bool enterToDialog, bool unicode);
