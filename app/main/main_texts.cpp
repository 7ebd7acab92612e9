/*
 * Puts together the main window's title and takes session paths apart, working on strings alone.
 * initialMainTitle serves until the router's version is known; mainTitle then builds the long
 * form, leaving out the relay, board and architecture parts when they are empty.
 */
#include "app/main/main_texts.h"

#include "app/session_files.h"

string initialMainTitle(const string& login, const string& address)
{
    string title(login);
    title.append("@");
    title.append(address);
    title.append(" - RuVelo (64bit)");
    // The title was formatted into 80 characters with the terminator.
    if (title.length() > 79)
        title = string(title.c_str(), 79);
    return title;
}

string mainTitle(const MainTitleParts& p)
{
    if (p.version.length() == 0)
        return string();
    string t(p.login);
    t.append("@");
    t.append(p.address);
    t.append(" (");
    t.append(p.identity);
    t.append(")");
    if (p.relayAgent.length() > 0) {
        t.append(" via ");
        t.append(p.relayAgent);
    }
    t.append(" - RuVelo (64bit) v");
    t.append(p.version);
    if (p.boardName.length() > 0) {
        t.append(" on ");
        t.append(p.boardName);
        // A daughter is shown only after a board name, since the plus sign joins the two.
        if (p.daughter.length() > 0) {
            t.append("+");
            t.append(p.daughter);
        }
    }
    if (p.architecture.length() > 0) {
        t.append(" (");
        t.append(p.architecture);
        t.append(")");
    }
    return t;
}

string sessionLabel(const string& sessionPath)
{
    const char* s = sessionPath.c_str();
    uint32_t start = 0;
    // Ends one past the last separator: "s\lab%8291" gives start 2 and the label "lab:8291". A
    // path ending in a separator gives an empty label.
    for (uint32_t i = 0; i < sessionPath.length(); ++i)
        if (s[i] == '/' || s[i] == '\\')
            start = i + 1;
    // The file name in one piece, then its escaped colons back in place.
    string label(s + start, sessionPath.length() - start);
    for (uint32_t i = 0; i < label.length(); ++i)
        if (label[i] == '%')
            label[i] = ':';
    return label;
}

string sessionPathOf(const string& file)
{
    // "a.VOR" becomes "a", while a bare ".vor" stays, as cutting it would leave nothing.
    if (file.length() > 4 && endsWithNoCase(file, ".vor"))
        return string(file.c_str(), file.length() - 4);
    return file;
}
