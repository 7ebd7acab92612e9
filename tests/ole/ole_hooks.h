/*
 * Test doubles for both ends of a copy or drag, which hand out scripted answers and keep what they
 * were called with. The copy side puts a string into the data object as CF_TEXT, or refuses when
 * told to hold nothing. The paste side counts accept, drop and leave, notes at each whether the
 * data came from a local copy, and reads the text out on a drop. Tests set the answer fields
 * before the transfer and read the counters and strings after it.
 */
#pragma once
// Copy and paste hooks for the tests: text in CF_TEXT, and a record of every call.
#include <ole2.h>

#include <string>
#include <vector>

#include "vuz/ole/data_object.h"

namespace oletest {

class TextCopy : public ICopyHooks {
public:
    explicit TextCopy(std::string text, bool nothing = false) : text(text), nothing(nothing) {}
    bool fill(IBase*, IDataObject* data) override
    {
        ++fills;
        if (nothing)
            return false;
        // The extra byte carries the terminating null that CF_TEXT requires, so an empty string
        // still puts one byte on the clipboard.
        return setData(data, CF_TEXT, text.c_str(), (unsigned)text.size() + 1);
    }
    bool copied(IDataObject*) override
    {
        ++copies;
        return copyAnswer;
    }
    void released() override { ++releases; }

    std::string text;
    bool nothing;
    bool copyAnswer = true;
    int fills = 0, copies = 0, releases = 0;
};

class TextPaste : public IPasteHooks {
public:
    explicit TextPaste(int answer = DROPEFFECT_COPY) : answer(answer) {}
    int accept(IBase*, IDataObject* data, Point const& where) override
    {
        ++accepts;
        lastWhere = where;
        localAtAccept = isLocalCopy(data);
        return answer;
    }
    bool drop(IBase*, IDataObject* data, Point const& where) override
    {
        ++drops;
        lastWhere = where;
        localAtDrop = isLocalCopy(data);
        text.clear();
        STGMEDIUM m;
        if (getData(data, CF_TEXT, &m)) {
            char const* p = (char const*)GlobalLock(m.hGlobal);
            if (p) {
                size_t size = GlobalSize(m.hGlobal);
                // GlobalSize may report more than was asked for, so raw can hold bytes past the
                // null; text stops at the first null, or at the block's end if there is none.
                raw.assign(p, p + size);
                text.assign(p, strnlen(p, size));
                GlobalUnlock(m.hGlobal);
            }
            ReleaseStgMedium(&m);
        }
        return dropAnswer;
    }
    void leave(IBase*, IDataObject* data) override
    {
        ++leaves;
        localAtLeave = isLocalCopy(data);
    }

    int answer;
    bool dropAnswer = true;
    int accepts = 0, drops = 0, leaves = 0;
    // localAtLeave starts true, unlike the other two, so a false seen later must have been written
    // by leave().
    bool localAtAccept = false, localAtDrop = false, localAtLeave = true;
    Point lastWhere;
    std::string text;
    std::string raw;
};

}  // namespace oletest
