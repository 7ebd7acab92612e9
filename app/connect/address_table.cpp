/*
 * Turns the built-in descriptor into three running list types and carries an address entry between
 * the address book, the connect form and a start message. The order of calls matters: load parses
 * the descriptor and resolves the maps, start gives them a skin and runs them, and stop undoes
 * start before the maps are freed. A start before load would find no types, and its flag would
 * turn the next start into a no-op. The conversion functions keep no state; they share the ADDR_
 * ids, so a field written from the form is read back under the same id.
 */
#include "app/connect/address_table.h"

#include "app/address_book.h"
#include "app/session_files.h"
#include "app/start_ids.h"
#include "foundation/stream.h"
#include "gen/js_parser.h"
#include "gen/skin.h"
#include "gen/type/cmap.h"
#include "gen/type/container_reader.h"

namespace {
// The lists' objects are the address book's entries and the group and session
// names (STD_NAME, field 0xFE0010). The address list shows its public slots as
// columns; the rest ride along so that a selected row can fill the form. Rows are
// removed from the table and added only through Add/Set.
const char kDescriptor[] = R"([
{type:'map', title:'Managed', path:[0,1], nameval:'Address', nonaddable:1, removable:1, c:[
  {type:'string', name:'Address', id:'s1', width:250, iplist:1},
  {type:'string', name:'User', id:'s2', width:100},
  {type:'string', name:'Session', id:'s6', width:120},
  {type:'string', name:'Group', id:'s8', width:80},
  {type:'enm', name:'group', id:'u9', nonpublic:1, values:{type:'dynamic', path:[0,2]}},
  {type:'string', name:'ReLVO Agent', id:'sb', width:100},
  {type:'string', name:'Note', id:'s4', width:200},
  {type:'string', name:'Password', id:'s3', nonpublic:1},
  {type:'bool', name:'Keep Password', id:'b7', nonpublic:1},
  {type:'bool', name:"Don't Save Session", id:'ba', nonpublic:1},
  {type:'filter', name:'group', filteron:'Group', values:{type:'dynamic', path:[0,2]}}]},
{type:'map', title:'Groups', path:[0,2], ro:1, nameval:'Name', nonaddable:1, c:[
  {type:'string', name:'Name', id:'sfe0010'}]},
{type:'map', title:'Sessions', path:[0,5], ro:1, nameval:'Name', nonaddable:1, c:[
  {type:'string', name:'Name', id:'sfe0010'}]}
])";

// Cuts bytes up to and including the space from both ends, so tabs and line ends go too: " a b\n"
// gives begin 1 and end 4, hence "a b". The unsigned casts keep bytes of 0x80 and above, as in
// UTF-8 text, from comparing as negative and being cut. Text of blanks alone gives an empty
// string.
string trimmed(const string& text)
{
    uint32_t begin = 0, end = text.length();
    while (begin < end && (unsigned char)text[begin] <= ' ')
        ++begin;
    while (end > begin && (unsigned char)text[end - 1] <= ' ')
        --end;
    return string(text.c_str() + begin, end - begin);
}
}  // namespace

// The null entry ends the loop that shows or hides these columns. The names must match the column
// names in the descriptor.
const char* const kAdvancedAddressColumns[] = {"Session", "Group", "ReLVO Agent", "Note", nullptr};

const char* addressListDescriptor()
{
    return kDescriptor;
}

AddressListTypes::AddressListTypes()
{}

AddressListTypes::~AddressListTypes()
{
    // The maps must be stopped before they are deleted; stop does nothing when they were not
    // started.
    stop();
    // The address list's enumeration and filter read the group list's map: the
    // list goes first.
    for (CMap* t : types)
        delete t;
    types.clear();
}

bool AddressListTypes::load()
{
    if (!types.empty())
        return true;
    JSParser parser;
    parser.init();
    // The length leaves out the literal's terminating zero, which is not part of the text to
    // parse.
    parser.feed(kDescriptor, sizeof kDescriptor - 1);
    JSNode* root = parser.finish();
    if (!root || root->kind != JS_ARRAY) {
        cout << "ERROR: address list descriptor" << endl;
        return false;
    }
    for (const JSNode* n = root->firstChild(); n; n = n->next) {
        // An element that is not an object, or whose type is not a map, leaves map null and ends
        // the load; deleting a null t is harmless.
        CType* t = n->kind == JS_OBJECT ? readContainer(n) : nullptr;
        CMap* map = t ? dynamic_cast<CMap*>(t) : nullptr;
        if (!map) {
            delete t;
            cout << "ERROR: address list type" << endl;
            return false;
        }
        map->resolve();
        types.push_back(map);
    }
    // The accessors pick addresses, groups and sessions by position 0, 1 and 2, so the descriptor
    // has to give three maps in that order.
    return types.size() == 3;
}

void AddressListTypes::start()
{
    if (started)
        return;
    started = true;
    // The group and session lists first: the address list's group names read them.
    for (uint32_t i = (uint32_t)types.size(); i-- > 0;) {
        types[i]->init(getDefaultSkin());
        types[i]->start();
    }
}

void AddressListTypes::stop()
{
    if (!started)
        return;
    started = false;
    // Runs in the opposite order to start: the address list, which reads the group list, stops
    // first.
    for (CMap* t : types)
        t->stop();
}

nv::message addressEntryFromForm(const ConnectForm& form)
{
    nv::message m;
    // Address and login are what the address book matches entries by, so a stray blank would make
    // a second entry for the same router.
    m.setString(ADDR_ADDRESS, trimmed(form.connectTo));
    m.setString(ADDR_LOGIN, trimmed(form.login));
    m.setString(ADDR_NOTE, form.note);
    m.setString(ADDR_GROUP, form.group);
    m.setString(ADDR_AGENT, form.agent);
    m.setBool(ADDR_KEEP_PASSWORD, form.keepPassword);
    m.setString(ADDR_SESSION, form.session);
    // A hidden box says nothing about the user's wish, so it stores false even when autosave is
    // false.
    m.setBool(ADDR_NO_SAVE_SESSION, form.autosaveShown && !form.autosave);
    // A password the user did not ask to keep is never stored.
    if (form.keepPassword)
        m.setString(ADDR_PASSWORD, form.password);
    return m;
}

// Overwrites what the form put into the start message. Fields the entry lacks are written as empty
// or false, so that one router's login or password does not carry over to another.
void entryToMessage(const nv::message& entry, const string& sessionsFolder, nv::message& start)
{
    string address = entry.getString(ADDR_ADDRESS, string());
    string session = entry.getString(ADDR_SESSION, string());
    start.setString(START_LOGIN, entry.getString(ADDR_LOGIN, string()));
    start.setString(START_PASSWORD, entry.getString(ADDR_PASSWORD, string()));
    start.setString(START_CONNECT_TO, address);
    start.setBool(START_SECURE, true);
    start.setString(START_SESSION_FILE, sessionFilePath(sessionsFolder, session, address));
    start.setString(START_SESSION, session);
    start.setBool(START_AUTOSAVE_OFF, entry.getBool(ADDR_NO_SAVE_SESSION, false));
}

// Fields the entry lacks become empty text, an unchecked Keep Password and a checked autosave,
// since the stored flag has the opposite sense.
AddressRowFill formFillFromEntry(const nv::message& entry, bool agentEditable)
{
    AddressRowFill f;
    f.connectTo = entry.getString(ADDR_ADDRESS, string());
    f.login = entry.getString(ADDR_LOGIN, string());
    f.note = entry.getString(ADDR_NOTE, string());
    f.group = entry.getString(ADDR_GROUP, string());
    f.fillAgent = agentEditable;
    // Otherwise agent stays empty and fillAgent false, which tells the caller to leave the agent
    // box alone instead of clearing it.
    if (agentEditable)
        f.agent = entry.getString(ADDR_AGENT, string());
    f.keepPassword = entry.getBool(ADDR_KEEP_PASSWORD, false);
    f.session = entry.getString(ADDR_SESSION, string());
    f.autosave = !entry.getBool(ADDR_NO_SAVE_SESSION, false);
    // Without the flag the password stays empty, and filling the form then clears the one left by
    // the row selected before.
    if (f.keepPassword)
        f.password = entry.getString(ADDR_PASSWORD, string());
    return f;
}
