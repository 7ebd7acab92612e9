#pragma once
// The "Managed" page's list of saved routers: the object types of the address
// book (local handler 1) and of the group and session lists (2 and 5) that feed
// its filter and the form's combo boxes, built from a descriptor of the
// program's own, and the two ways between a row's entry and the connect form
// (Add/Set makes an entry of the form; selecting a row fills the form).
#include <stdint.h>

#include <vector>

#include "api/message/message.h"
#include "app/connect/connect_logic.h"
#include "foundation/export.h"
#include "foundation/string.h"

class CMap;

// The descriptor of the three lists, in the descriptor language.
RUVELO_EXPORT const char* addressListDescriptor();

// The three list types, read and resolved; stopped and freed with the holder.
class RUVELO_EXPORT AddressListTypes {
public:
    AddressListTypes();
    ~AddressListTypes();
    AddressListTypes(const AddressListTypes&) = delete;
    AddressListTypes& operator=(const AddressListTypes&) = delete;

    // Reads the descriptor; false (with a log line) when a type could not be built.
    bool load();
    // Gives every type its skin entry and starts it: the lists' maps are made.
    void start();
    // Stops the types: their maps let go of the local handlers.
    void stop();

    CMap* addresses() const { return types.size() > 0 ? types[0] : nullptr; }
    CMap* groups() const { return types.size() > 1 ? types[1] : nullptr; }
    CMap* sessions() const { return types.size() > 2 ? types[2] : nullptr; }

private:
    std::vector<CMap*> types;
    bool started = false;
};

// Columns of the address table hidden in basic mode.
RUVELO_EXPORT extern const char* const kAdvancedAddressColumns[];

// The address entry Add/Set makes of the form: address and login trimmed, the
// password only when Keep Password is checked, "Don't Save Session" when the
// Autosave Session box is shown and not checked.
RUVELO_EXPORT nv::message addressEntryFromForm(const ConnectForm& form);

// Fills a start message from an address entry, for a row of Connect To All: login,
// password and connect-to from the entry's User, Password and Address, secure,
// the session file path from the entry's session and address in the sessions
// folder, the session name and the entry's "Don't Save Session".
RUVELO_EXPORT void entryToMessage(const nv::message& entry, const string& sessionsFolder, nv::message& start);

// What a selected row puts into the form.
struct AddressRowFill {
    string connectTo;
    string login;
    string password;
    string note;
    string group;
    string session;
    string agent;
    bool fillAgent = false;
    bool keepPassword = true;
    bool autosave = true;
};
// agentEditable: advanced mode and no agent session open (only then does the
// entry's agent reach the form).
RUVELO_EXPORT AddressRowFill formFillFromEntry(const nv::message& entry, bool agentEditable);
