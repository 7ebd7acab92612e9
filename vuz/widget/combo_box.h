#pragma once
// The combo box: picks one value of an enumeration (IEnum), optionally with a
// free text edit, through a drop-down list that opens below (or above, near the
// bottom of the work area) and scrolls with its own scroll bar.
#include "foundation/enum.h"
#include "foundation/export.h"
#include "vuz/widget/text_edit.h"
#include "vuz/window/window.h"

class IScrollBar;

class RUVELO_EXPORT IComboBox : public IWindow {
public:
    virtual void setEnum(IEnum* e) = 0;
    virtual void setGrowOnAdd(bool on) = 0;
    virtual void setSorted(bool on) = 0;
    virtual void setWidthChars(int n) = 0;
    virtual void setKeepValid(bool on) = 0;
    virtual bool isListOpen() = 0;
    virtual ITextEdit* getEdit() = 0;
    virtual void setCueText(string const& text) = 0;
    virtual void setFlush(bool on) = 0;
    virtual void getSelection(int* start, int* end) = 0;
    virtual void setSelection(int start, int end) = 0;
    virtual void setValue(unsigned v) = 0;
    virtual void selectFirst() = 0;
    virtual bool resolveValue(int* out) = 0;
    virtual void refresh() = 0;
    virtual void addChangeListener(EventListener* l) = 0;
    virtual void removeChangeListener(EventListener* l) = 0;
    virtual void addKeyListener(EventListener* l) = 0;
    virtual void removeKeyListener(EventListener* l) = 0;
    virtual bool hasFocusWithin() = 0;
    virtual void addFocusListener(EventListener* l) = 0;
    virtual void removeFocusListener(EventListener* l) = 0;
    virtual void addBlurListener(EventListener* l) = 0;
    virtual void removeBlurListener(EventListener* l) = 0;

    // The current value (0xFFFFFFFF for none); the value n steps from the start
    // and the next value whose name begins with ch (0xFFFFFFFF when none).
    virtual unsigned getValue() = 0;
    virtual unsigned stepValue(int n) = 0;
    virtual unsigned findByFirstChar(char ch) = 0;
    virtual void openList() = 0;
    virtual void closeList() = 0;
    // The open drop-down list (null while closed), its scroll bar, its values in
    // display order and its highlighted value.
    virtual IWindow* getList() = 0;
    virtual IScrollBar* getListScrollBar() = 0;
    virtual vector<unsigned> getListValues() = 0;
    virtual unsigned getListSelected() = 0;
    virtual int getListRowHeight() = 0;
};

RUVELO_EXPORT IWindow* createComboBox(IEnum* e, bool editable);
