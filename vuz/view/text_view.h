#pragma once
// Text views: a one-line or multi-line edit whose text is the value formatted by a
// convertor and which writes back by parsing; and its kinds (a live copy of the typed
// text, masked and secret texts, the "Hide" box over a secret, the framed form).
#include <stdint.h>

#include "foundation/export.h"
#include "vuz/convertor/convertor.h"
#include "vuz/view/view_base.h"
#include "vuz/widget/text_edit.h"
#include "vuz/view/view_factories.h"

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

// The policy bit that forces passwords to stay hidden for the logged-in user.
enum : uint32_t { POLICY_HIDE_PASSWORDS = 0x4000 };
// Whether the logged-in user's policy forces hidden passwords.
RUVELO_EXPORT bool policyForcesHiddenPasswords();
