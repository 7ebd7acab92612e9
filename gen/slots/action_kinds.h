#pragma once
// The action kinds: slots that hold no value but act. "doit" sends one command (after
// a question, for the selected rows, or through a window of parameters);
// "contextmenu" is a window link to another service's container, filled by set rules;
// "autoset" sends one inner field the moment it is edited; "toolbar" is a bar of doit
// and contextmenu buttons inside a form; "file" makes a table the router's file
// browser.
#include <stdint.h>

#include <vector>

#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/string.h"
#include "gen/holders/icon_list.h"
#include "gen/slots/set_rules.h"
#include "gen/slots/slot.h"

class CDoit;
class CIconList;
class IWindow;
class IWindowProducer;

// What one doit sends and how a failure is titled; shared by its buttons and entries.
class RUVELO_EXPORT DoitCommand : public virtual IBase {
public:
    DoitCommand();
    std::vector<uint32_t> path;  // with the terminator
    uint32_t command;
    string title;       // of the question
    string confirm;     // empty: no question
    string errorTitle;  // the prefix, else the title followed by " Error"

    // One command; the id goes in STD_ID unless it is 0xFFFFFFFF. An error reply is
    // shown through the error display under the error title.
    void send(uint32_t id);
    // Once per id, in order, after one question when there is a confirm text (a yes
    // sends for every id). Nothing for no ids.
    void sendForRows(const std::vector<uint32_t>& ids);
};

// Whether a selection lets a doit table button act: at least one row, at most the
// limit (unsigned), and the condition (when there is one) holding for every row's
// record (null records, rows no longer in the table, fail).
RUVELO_EXPORT bool doitSelectionAllows(uint32_t limit, const SlotCondition* condition,
                                       const std::vector<const void*>& records);

class RUVELO_EXPORT SDoit : public Slot {
public:
    SDoit();
    ~SDoit() override;
    void read(const JSNode* node);
    bool isReadOnly() override { return true; }
    bool realize(SlotMaster* master) override;
    void unrealize() override;
    ITableColumn* createTableColumn() override { return nullptr; }
    IView* createView(Skin*, IObject*, bool) override { return nullptr; }
    void addToForm(Skin* skin, IViewHost* form, IObject* object, bool readOnly, Views& views) override;
    void addToTable(Skin* skin, ITablePane* table) override;
    const char* kindName() const override { return "doit"; }
    // A button of a form toolbar at that id; null when it gives none.
    IView* addToToolbar(Skin* skin, IObject* object, Views& views, IBase* toolbar, int id);
    // The command as sent, for the path, title and error title copied at realize.
    DoitCommand* command() { return doit.get(); }
    bool hasParameters() const;
    bool visible(Skin* skin);

    uint32_t* path;  // own copy
    int32_t cmd;
    uint32_t limit;  // "mb"
    bool nonglobal;
    char* doitTitle;
    char* confirm;
    char* errorPrefix;
    char* ok;
    int32_t icon;
    CIconList icons;  // "icon" under state 0: the picture of its table button
    bool autoclose;
    CDoit* parameters;  // owned; null without "c"

private:
    void prepare();
    Reference<DoitCommand> doit;
};

class RUVELO_EXPORT SAutoSet : public Slot {
public:
    SAutoSet();
    ~SAutoSet() override;
    void read(const JSNode* node);
    bool isReadOnly() override { return true; }
    bool realize(SlotMaster* master) override;
    bool forgetChild(Slot* child) override;
    ITableColumn* createTableColumn() override { return nullptr; }
    IView* createView(Skin*, IObject*, bool) override { return nullptr; }
    void addToForm(Skin* skin, IViewHost* form, IObject* object, bool readOnly, Views& views) override;
    const char* kindName() const override { return "autoset"; }
    // The message an edit of the inner value sends: the inner slot's field, wrapped
    // in the nested field "id" when there is one.
    nv::message packValue(const void* record);
    // Sends that message with the set command to the type's path.
    void sendValue(const void* record);

    Slot* inner;  // one reference
    char* confirm;
    FieldId nestedId;
    uint32_t* path;  // own copy, taken at realize
};

class RUVELO_EXPORT SFile : public Slot {
public:
    ITableColumn* createTableColumn() override { return nullptr; }
    IView* createView(Skin*, IObject*, bool) override { return nullptr; }
    void addToTable(Skin* skin, ITablePane* table) override;
    const char* kindName() const override { return "file"; }
};

class RUVELO_EXPORT SToolbar : public Slot {
public:
    SToolbar();
    ~SToolbar() override;
    void read(const JSNode* node);
    bool realize(SlotMaster* master) override;
    bool forgetChild(Slot* child) override;
    ITableColumn* createTableColumn() override { return nullptr; }
    IView* createView(Skin*, IObject*, bool) override { return nullptr; }
    // A bar of its own as the view (its form row comes after the children's), with
    // each child's button on it as a row of the child.
    IView* createRegisteredView(Skin* skin, IViewHost* form, IObject* object, bool readOnly,
                                Views& views) override;
    const char* kindName() const override { return "toolbar"; }

    vector<Slot*> children;  // one reference each
};

class RUVELO_EXPORT SContextMenu : public Slot {
public:
    SContextMenu();
    ~SContextMenu() override;
    void read(const JSNode* node);
    bool realize(SlotMaster* master) override;
    ITableColumn* createTableColumn() override { return nullptr; }
    IView* createView(Skin*, IObject*, bool) override { return nullptr; }
    void addToForm(Skin* skin, IViewHost* form, IObject* object, bool readOnly, Views& views) override;
    void addToTable(Skin* skin, ITablePane* table) override;
    const char* kindName() const override { return "contextmenu"; }
    IView* addToToolbar(Skin* skin, IObject* object, Views& views, IBase* toolbar, int id);

    void addRule(const char* source, const char* target, SetConversion* conversion, bool presave);
    // The producer the link opens for the current object (or none), after the set
    // rules filled the target; null when nothing is to be opened.
    Reference<IWindowProducer> resolve(IObject* object, Views* views);
    // Resolves and opens; with "autoclose", closes the window it was used from.
    void open(IObject* object, Views* views, IWindow* window);
    bool visible(Skin* skin);

    char* group;
    char* service;
    char* tab;
    char* idName;
    bool autostart;
    bool autoclose;
    bool globalButton;
    bool doset;
    SetRules rules;
    SlotMaster* master;  // the type the link belongs to
};

// The fill of a link's target: each rule in order from the source record to the
// target object, then the target's owner hears of the change. False when a rule's
// target slot is missing (logged); the target is then left as far as it got.
RUVELO_EXPORT bool applySetRules(const SetRules& rules, SlotMaster* own, IObject* source, IObject* target,
                                 Views* views);

Slot* makeDoitSlot(const JSNode* node);
Slot* makeAutoSetSlot(const JSNode* node);
Slot* makeFileSlot(const JSNode* node);
Slot* makeToolbarSlot(const JSNode* node);
Slot* makeContextMenuSlot(const JSNode* node);
