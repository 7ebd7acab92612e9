#pragma once
// A small enumeration for the tests: values with names in a given order, some flagged,
// and a change source the test can fire.
#include "foundation/enum.h"
#include "foundation/vector.h"
#include "vuz/convertor/convertor.h"

class TestEnum : public IEnum {
public:
    struct Entry {
        unsigned value;
        const char* name;  // null: listed without a name
        bool flagged;
    };
    TestEnum(std::initializer_list<Entry> list) : source(new EventSourceList)
    {
        for (const Entry& e : list)
            entries.push_back(e);
    }
    void values(vector<unsigned int>& out) override
    {
        for (const Entry& e : entries)
            out.push_back(e.value);
    }
    bool name(unsigned value, string* text) override
    {
        for (const Entry& e : entries) {
            if (e.value == value && e.name) {
                if (text)
                    *text = e.name;
                return true;
            }
        }
        return false;
    }
    bool isValueFlagged(unsigned value) override
    {
        for (const Entry& e : entries)
            if (e.value == value)
                return e.flagged;
        return false;
    }
    IEventSource* changeSource() override { return source; }

    vector<Entry> entries;
    Reference<EventSourceList> source;
};
