// What an edit changed: the fields of the edited record's message that the router's
// message lacks or holds with another value, of every field type.
#include <gtest/gtest.h>

#include "api/message/message.h"

namespace {

using nv::keyOf;

// Builds the same base message on each call, edits one copy and checks that the difference holds
// exactly the edited and added fields with their new values. The base has fields of several types,
// so each kind of storage takes part in the comparison. Separate empty messages cover a difference
// made of one bool alone.
nv::message routerState()
{
    nv::message m;
    m.setString(keyOf(1, TAG_STRING), string("ether1"));
    m.setU32(keyOf(2, TAG_U32), 1500);
    m.setBool(keyOf(3, TAG_BOOL), false);
    m.setU64(keyOf(4, TAG_U64), 7);
    vector<unsigned int> ports;
    ports.push_back(80);
    ports.push_back(443);
    m.setU32Array(keyOf(5, TAG_U32_ARRAY), ports);
    nv::message nested;
    nested.setU32(keyOf(1, TAG_U32), 9);
    m.setMessage(keyOf(6, TAG_MESSAGE), nested);
    return m;
}

TEST(ChangedFields, OnlyWhatDiffersOrIsNew)
{
    nv::message before = routerState();
    EXPECT_TRUE(nv::changedFields(before, before).empty());

    nv::message after = routerState();
    after.setU32(keyOf(2, TAG_U32), 1400);
    after.setBool(keyOf(3, TAG_BOOL), true);
    // The new list {80} is the start of the old {80, 443}. The shorter length alone must count as
    // a change, and the result carries the whole new list.
    vector<unsigned int> ports;
    ports.push_back(80);
    after.setU32Array(keyOf(5, TAG_U32_ARRAY), ports);
    // Nested messages are compared by content: only the inner value goes from 9 to 10, and the
    // whole nested message is then reported.
    nv::message nested;
    nested.setU32(keyOf(1, TAG_U32), 10);
    after.setMessage(keyOf(6, TAG_MESSAGE), nested);
    after.setString(keyOf(7, TAG_STRING), string("new"));

    nv::message changed = nv::changedFields(before, after);
    // Four changed fields (u32, bool, array, nested message) and the new string make five.
    EXPECT_EQ(5u, changed.count());
    EXPECT_EQ(1400u, changed.getU32(keyOf(2, TAG_U32), 0));
    EXPECT_TRUE(changed.hasBool(keyOf(3, TAG_BOOL)));
    EXPECT_TRUE(changed.getBool(keyOf(3, TAG_BOOL), false));
    EXPECT_EQ(1u, changed.countU32Array(keyOf(5, TAG_U32_ARRAY)));
    EXPECT_EQ(10u, changed.getMessage(keyOf(6, TAG_MESSAGE), nv::message()).getU32(keyOf(1, TAG_U32), 0));
    EXPECT_EQ(string("new"), changed.getString(keyOf(7, TAG_STRING), string()));
    // Unchanged fields stay out, a field only the router had is not sent either.
    EXPECT_FALSE(changed.hasItem(keyOf(1, TAG_STRING)));
    EXPECT_FALSE(changed.hasItem(keyOf(4, TAG_U64)));
}

TEST(ChangedFields, ASingleBoolAloneIsSeen)
{
    // The earlier message lacks the bool entirely, which must count as a difference.
    nv::message before, after;
    after.setBool(keyOf(9, TAG_BOOL), true);
    nv::message changed = nv::changedFields(before, after);
    EXPECT_TRUE(changed.getBool(keyOf(9, TAG_BOOL), false));
    // Once both hold the same value, the result must be empty again.
    before.setBool(keyOf(9, TAG_BOOL), true);
    EXPECT_TRUE(nv::changedFields(before, after).empty());
}

}  // namespace
