// Records that belong to others: an owner removed takes its parts (and theirs) along, a
// list cut short removes what it no longer names, and what a damaged file can list
// (the main record, an unused id, the owner itself, a cycle, a missing id) is left alone.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/member.h"
#include "vuz/persist/message.h"
#include "vuz/persist/record_parts.h"
#include "vuz/persist/settings.h"

namespace {

class RecordParts : public ::testing::Test {
protected:
    void SetUp() override { clearSettings(); }
    void TearDown() override { releaseSettings(); }
    unsigned make(unsigned flags = 0)
    {
        unsigned id = SETTINGS_NEW;
        getSettings(SETTINGS_NEW, &id, flags);
        return id;
    }
    void list(unsigned owner, const char* key, const std::vector<unsigned>& parts)
    {
        getSettings(owner, nullptr, settingsFlags(owner))
            ->set(string(key), packArray32(own(parts)));
    }
    static vector<unsigned> own(const std::vector<unsigned>& v)
    {
        vector<unsigned> out;
        for (unsigned x : v)
            out.push_back(x);
        return out;
    }
    static bool has(unsigned id) { return getSettings(id, nullptr, settingsFlags(id)) != nullptr; }
    static std::vector<unsigned> ids()
    {
        vector<unsigned> v = settingsIds();
        return std::vector<unsigned>(v.begin(), v.end());
    }
};

TEST_F(RecordParts, AnOwnerGoesWithItsPartsAndTheirs)
{
    unsigned window = make(), pane1 = make(), pane2 = make(), applet = make(), other = make();
    list(window, kPaneRecordsKey, {pane1, pane2});
    list(pane2, kAppletRecordsKey, {applet});
    removeRecordWithParts(window);
    EXPECT_EQ((std::vector<unsigned>{SETTINGS_MAIN, other}), ids());

    // Parts only: the owner stays.
    unsigned owner = make(), part = make();
    list(owner, kPaneRecordsKey, {part});
    removeRecordParts(getSettings(owner, nullptr, 0));
    EXPECT_TRUE(has(owner));
    EXPECT_FALSE(has(part));
}

TEST_F(RecordParts, WhatADamagedListNamesIsLeftAlone)
{
    unsigned a = make(), b = make(), kept = make();
    // a lists the main record, an unused id, itself, a missing id and b; b lists a.
    list(a, kPaneRecordsKey, {SETTINGS_MAIN, SETTINGS_NEW, a, 0x7777u, b});
    list(b, kPaneRecordsKey, {a});
    removeRecordWithParts(a);
    EXPECT_EQ((std::vector<unsigned>{SETTINGS_MAIN, kept}), ids());
    removeRecordWithParts(SETTINGS_MAIN);
    EXPECT_TRUE(has(SETTINGS_MAIN));
    // A record listing itself as its part, deep chains: bounded, nothing else goes.
    unsigned self = make();
    list(self, kAppletRecordsKey, {self});
    std::vector<unsigned> chain;
    for (int i = 0; i < 20; i++)
        chain.push_back(make());
    for (size_t i = 0; i + 1 < chain.size(); i++)
        list(chain[i], kPaneRecordsKey, {chain[i + 1]});
    removeRecordWithParts(self);
    removeRecordWithParts(chain[0]);
    EXPECT_FALSE(has(self));
    EXPECT_FALSE(has(chain[0]));
    EXPECT_TRUE(has(kept));
}

TEST_F(RecordParts, ACutListRemovesOnlyWhatItNoLongerNames)
{
    unsigned owner = make(), first = make(), second = make(0x4001), cut = make(), cutPart = make();
    list(cut, kPaneRecordsKey, {cutPart});
    // Kept: first and second; cut: first again, the owner, the main record, cut.
    std::vector<unsigned> listed{first, second, first, owner, SETTINGS_MAIN, cut};
    removeCutRecords(own(listed), 2, getSettings(owner, nullptr, 0));
    EXPECT_EQ((std::vector<unsigned>{SETTINGS_MAIN, owner, first, second}), ids());
    EXPECT_EQ(0x4001u, settingsFlags(second)) << "a record that stays keeps its flags";
    // Nothing kept: everything listed goes.
    removeCutRecords(own({first, second}), 0, nullptr);
    EXPECT_EQ((std::vector<unsigned>{SETTINGS_MAIN, owner}), ids());
}

}  // namespace
