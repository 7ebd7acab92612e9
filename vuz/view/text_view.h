#pragma once
// Text views: a one-line or multi-line edit whose text is the value formatted by a
// convertor and which writes back by parsing; and its kinds (a live copy of the typed
// text, masked and secret texts, the "Hide" box over a secret, the framed form).
#include <stdint.h>

#include "foundation/export.h"
#include "vuz/convertor/convertor.h"
#include "vuz/view/view_base.h"
#include "vuz/widget/text_edit.h"

class RUVELO_EXPORT TextView : public ViewBase, public IHintSource {
public:
    TextView(string const& name, void* value, IConvertor* convertor, uint32_t width, uint32_t lines);
    ~TextView() override;

    IWindow* createLabel() override;
    IWindow* createWidget(IWindow* label) override;
    void load() override;
    void commit() override;
    void errorText(string& caption, string& text) override;

    virtual void afterEdit();
    virtual ITextEdit* createEdit(bool multiLine);
    virtual void formatValue(string& out);
    virtual void parseText(string const& text);
    virtual void hint(string& out);
    string hint() override;

    ITextEdit* getEdit() const { return edit; }
    IConvertor* getConvertor() const { return convertor; }

protected:
    // Replaces the edit's text without firing the edit listener, enabling the edit
    // for the change when it is disabled.
    void setEditTextQuietly(string const& text);
    void onEdit(IEvent* e);
    void onConvertorChange(IEvent* e);

    void* valuePointer;
    Reference<IConvertor> convertor;
    uint32_t width;
    uint32_t lines;
    Reference<ITextEdit> edit;
    Reference<EventListener> editListener;
    Reference<EventListener> convertorListener;
};

RUVELO_EXPORT IView* textView(string const& name, void* value, IConvertor* convertor, unsigned int width,
                              unsigned int lines);
// A text view that keeps a copy of the typed text as its own value and tells its
// listeners of every change.
RUVELO_EXPORT IView* liveTextView(string const& name, void* value, IConvertor* convertor, unsigned int width);
// A string edited with every character shown as "*".
RUVELO_EXPORT IView* maskedTextView(string const& name, string* value);
// A string secret whose edit masks it while the hide switch (a boolean IValue) is on.
RUVELO_EXPORT IView* secretTextView(string const& name, string* value, IConvertor* convertor, bool readOnly,
                                    IValue* hide);
// A secret with a "Hide" box beside it. The box is ticked and cannot be unticked while
// the logged-in user's policy forces passwords to stay hidden.
RUVELO_EXPORT IView* hideSecretView(string const& name, string* value, IConvertor* convertor);
// A large text edit (20 characters, 10 lines) under its label, placed as one whole row.
RUVELO_EXPORT IView* framedTextView(string const& name, string* value, bool editable);

// The policy bit that forces passwords to stay hidden for the logged-in user.
enum : uint32_t { POLICY_HIDE_PASSWORDS = 0x4000 };
// Whether the logged-in user's policy forces hidden passwords.
RUVELO_EXPORT bool policyForcesHiddenPasswords();
