#pragma once
// The text and byte kinds: "string" and its variants, "comment", "raw",
// "stringarray", "about" and "message".
#include "api/message/message.h"
#include "foundation/export.h"
#include "gen/slots/field_id.h"
#include "gen/slots/slot.h"

class RUVELO_EXPORT SString : public ATextSlot {
public:
    SString();
    ~SString() override;
    // Binds the value to a string field.
    SString& id(nv::string_id field);
    void setDefault(const char* text);

    bool realize(SlotMaster* master) override;
    member getMbr() override;
    void ctor(void* record) override;
    void dtor(void* record) override;
    void copy(void* record, const void* source) override;
    string valueText(const void* record) override;
    ValueKind valueKind() const override;
    const char* kindName() const override;
    int32_t textWidth() override;
    IConvertor* createConvertor() override;
    IFilter* createFilterFor(IEnum* names) override;
    IView* createView(Skin* skin, IObject* object, bool readOnly) override;
    void read(const JSNode* node);
    bool is(const char* kind) const;

    const char* keyword;  // the kind it was read as
    char* defaultText;
    int32_t minLength;
    int32_t maxLength;
    uint8_t cols;
    bool defUser;
    bool strict;
    bool fullCategory;
    bool ipList;
    int32_t lines;  // multilinestring: rows of the edit
    bool qr;        // multilinestring: a picture drawn in "#" and " "

protected:
    Packer* createPacker() override;
    bool packerOnDemand() override;
};

// "secret" and "password": values never traced.
class RUVELO_EXPORT SSecret : public SString {
public:
    SSecret();
    bool isSecret() const override;
    // A password is never a column; a secret follows Hide Passwords.
    ITableColumn* createTableColumn() override;
    IConvertor* createConvertor() override;
    IFilter* createFilterFor(IEnum* names) override;
    // While passwords are hidden a secret offers no filter at all: a "contains" row
    // would give the secret away one character at a time.
    IFilter* filter() override;
    IView* createView(Skin* skin, IObject* object, bool readOnly) override;
    bool isPrivate;
};

class RUVELO_EXPORT SComment : public Slot {
public:
    SComment();
    bool realize(SlotMaster* master) override;
    member getMbr() override;
    void ctor(void* record) override;
    void dtor(void* record) override;
    void copy(void* record, const void* source) override;
    string valueText(const void* record) override;
    ValueKind valueKind() const override;
    const char* kindName() const override;

protected:
    Packer* createPacker() override;
};

class RUVELO_EXPORT SRaw : public ATextSlot {
public:
    SRaw();
    SRaw& id(uint32_t rawField);
    bool realize(SlotMaster* master) override;
    member getMbr() override;
    void ctor(void* record) override;
    void dtor(void* record) override;
    void copy(void* record, const void* source) override;
    ValueKind valueKind() const override;
    const char* kindName() const override;
    IConvertor* createConvertor() override;
    IFilter* createFilterFor(IEnum* names) override;
    IView* createView(Skin* skin, IObject* object, bool readOnly) override;

protected:
    Packer* createPacker() override;
};

// A list of strings: "stringarray" (an "S" id) and "about" (the object's fixed
// read-only notes field, tag 6).
class RUVELO_EXPORT SStringArray : public ATextSlot {
public:
    explicit SStringArray(bool about);
    bool realize(SlotMaster* master) override;
    member getMbr() override;
    void ctor(void* record) override;
    void dtor(void* record) override;
    void copy(void* record, const void* source) override;
    ValueKind valueKind() const override;
    const char* kindName() const override;
    int32_t textWidth() override;
    IConvertor* createConvertor() override;
    IFilter* createFilterFor(IEnum* names) override;
    IView* createView(Skin* skin, IObject* object, bool readOnly) override;
    // "about" goes to the status lines of the window behind the form.
    void addToForm(Skin* skin, IViewHost* form, IObject* object, bool readOnly, Views& views) override;

    bool about;
    int32_t cols;
    int32_t rows;

protected:
    Packer* createPacker() override;
};

// Whether the object's message carries a nested message: only presence is bound.
class RUVELO_EXPORT SMessage : public Slot {
public:
    SMessage();
    bool realize(SlotMaster* master) override;
    member getMbr() override;
    void ctor(void* record) override;
    void dtor(void* record) override;
    ValueKind valueKind() const override;
    const char* kindName() const override;

protected:
    Packer* createPacker() override;
};

// The view of an "about" value: one red status line per non-empty note, in the window
// that answers the object-window interface (its 1006 answer). Made by the window code,
// which installs the maker; without one, "about" shows nothing.
class PaneWindow;
typedef IView* (*AboutViewMaker)(PaneWindow* window, vector<string>* notes);
RUVELO_EXPORT void setAboutViewMaker(AboutViewMaker maker);

// Builders: a slot of the name (copied) and title.
RUVELO_EXPORT SString& sstring(const char* name, const char* title);
RUVELO_EXPORT SRaw& sraw(const char* name, const char* title);

// Descriptor constructors of the registry.
Slot* makeStringSlot(const JSNode* node);
Slot* makeSecretSlot(const JSNode* node);
Slot* makeCommentSlot(const JSNode* node);
Slot* makeRawSlot(const JSNode* node);
Slot* makeStringArraySlot(const JSNode* node);
Slot* makeAboutSlot(const JSNode* node);
Slot* makeMessageSlot(const JSNode* node);
