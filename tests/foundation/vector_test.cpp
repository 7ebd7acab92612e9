// Vectors: capacities come from the block size and grow as described (doubling
// on push_back, exact on insert), elements survive relocation, and the byte
// buffer grows on its own.
#include <gtest/gtest.h>
#include <cstring>
#include <type_traits>
#include "foundation/string.h"
#include "foundation/vector.h"

namespace {

TEST(Vector, EmptyHasNoBlock)
{
    vector<unsigned int> v;
    EXPECT_EQ(v.begin(), nullptr);
    EXPECT_EQ(v.end(), nullptr);
    EXPECT_EQ(v.size(), 0u);
    EXPECT_EQ(v.capacity(), 0u);
    EXPECT_TRUE(v.empty());
}

TEST(Vector, PushBackDoubles)
{
    vector<unsigned int> v;
    // Entry i is the capacity after push i + 1. The first push asks for 4 bytes, which round up to
    // 8 and hold two elements; after that each full block doubles.
    const uint32_t expected[] = {2, 2, 4, 4, 8, 8, 8, 8, 16};
    for (uint32_t i = 0; i < 9; ++i) {
        v.push_back(i);
        EXPECT_EQ(v.capacity(), expected[i]) << "after push " << i + 1;
    }
    for (uint32_t i = 0; i < 9; ++i)
        EXPECT_EQ(v[i], i);

    // 12-byte records round their requests up to 8 bytes: 1, 2, 4, 8 ...
    struct Rec {
        uint32_t a, b, c;
    };
    vector<Rec> r;
    // One record is 12 bytes, rounded to 16, which still holds only one. Two take 24, four take 48
    // and eight take 96, all already multiples of 8.
    const uint32_t recExpected[] = {1, 2, 4, 4, 8};
    for (uint32_t i = 0; i < 5; ++i) {
        r.push_back(Rec{i, i, i});
        EXPECT_EQ(r.capacity(), recExpected[i]) << "after push " << i + 1;
    }
}

TEST(Vector, InsertGrowsExactly)
{
    vector<unsigned int> v;
    for (uint32_t i = 0; i < 4; ++i)
        v.push_back(i);
    ASSERT_EQ(v.capacity(), 4u);
    const unsigned int more[] = {10, 11, 12};
    v.insert(v.begin() + 1, more, more + 3);
    // 7 elements = 28 bytes, rounded up to 32: capacity 8, no doubling.
    EXPECT_EQ(v.capacity(), 8u);
    const unsigned int want[] = {0, 10, 11, 12, 1, 2, 3};
    EXPECT_TRUE(v == vector<unsigned int>(want, want + 7));
}

// push_back grows a full vector to twice its size whatever left it full: an exact
// insert of any count, a resize, or earlier pushes. Small elements check the block's
// size only at 8-byte marks, which must give the same capacities.
template <class V>
void pushAfterExactGrowth(uint32_t start)
{
    V v;
    v.resize(start);
    uint32_t width = static_cast<uint32_t>(sizeof(v[0]));
    for (uint32_t i = 0; i < 40; ++i) {
        uint32_t before = v.capacity(), size = v.size();
        uint32_t want = before;
        if (before == size) {
            // An empty vector asks for one element, a full one for twice its size. Three 12-byte
            // records, for example, fill a 40-byte block; the next push asks for 6 * 12 = 72
            // bytes, giving a capacity of 6.
            uint32_t bytes = (size ? size * 2 : 1) * width;
            want = ((bytes + 7) & ~7u) / width;
        }
        v.push_back(static_cast<typename std::remove_reference<decltype(v[0])>::type>(i + 1));
        ASSERT_EQ(v.capacity(), want) << "width " << width << ", start " << start << ", push " << i + 1;
        ASSERT_EQ(v.size(), size + 1);
    }
    // The pushed values begin behind the first start elements. They run from 1, so none can be
    // mistaken for a zeroed slot.
    for (uint32_t i = 0; i < 40; ++i)
        ASSERT_EQ(v[start + i], static_cast<typename std::remove_reference<decltype(v[0])>::type>(i + 1));
}

TEST(Vector, PushAfterExactGrowthOfSmallElements)
{
    // Starts 0 to 17 put byte vectors below, on and just past the 8- and 16-byte marks.
    for (uint32_t start = 0; start < 18; ++start) {
        pushAfterExactGrowth<vector<unsigned char>>(start);
        pushAfterExactGrowth<vector<uint16_t>>(start);
        pushAfterExactGrowth<vector<uint32_t>>(start);
        pushAfterExactGrowth<vector<uint64_t>>(start);
    }
}

// Records whose size lies between the 8-byte marks, or is a multiple of them.
struct Rec12 {
    Rec12(uint32_t v = 0) : a(v), b(v + 1), c(v + 2) {}
    bool operator==(const Rec12& o) const { return a == o.a && b == o.b && c == o.c; }
    uint32_t a, b, c;
};
// At 24 bytes a record always ends on an 8-byte mark, so rounding adds nothing. The complement in
// c fills the upper half of a field as well, so a partly copied record would compare unequal.
struct Rec24 {
    Rec24(uint32_t v = 0) : a(v), b(v * 3), c(~static_cast<uint64_t>(v)) {}
    bool operator==(const Rec24& o) const { return a == o.a && b == o.b && c == o.c; }
    uint64_t a, b, c;
};

TEST(Vector, PushAfterExactGrowthOfRecords)
{
    for (uint32_t start = 0; start < 18; ++start) {
        pushAfterExactGrowth<vector<Rec12>>(start);
        pushAfterExactGrowth<vector<Rec24>>(start);
    }
}

template <class T>
T valueOf(uint32_t v)
{
    return T(v);
}
// Numbers become texts of 1 to 20 equal letters: 100 gives a single w. The length is never zero,
// so a string lost in a move differs from the expected one.
template <>
string valueOf<string>(uint32_t v)
{
    return string(1 + v % 20, static_cast<char>('a' + v % 26));
}

// Shrinking keeps the block: the following pushes fill it without moving, and the
// push that finds it full doubles from the size at that moment.
template <class T>
void growShrinkGrow()
{
    vector<T> v;
    for (uint32_t i = 0; i < 20; ++i)
        v.push_back(valueOf<T>(i));
    // Doubling passes 16 and reaches 32 for each type tested, so there is room left when the
    // vector shrinks.
    const uint32_t capacity = v.capacity();
    ASSERT_GE(capacity, 20u);

    v.resize(3);
    // The resize leaves 0, 1, 2 and the erase drops the 1, so size is 2. The refill starts at
    // index 2, which is why element i later equals valueOf(100 + i).
    v.erase(v.begin() + 1, v.begin() + 2);  // 0, 2
    ASSERT_EQ(v.capacity(), capacity);
    T* block = v.begin();
    for (uint32_t i = v.size(); i < capacity; ++i)
        v.push_back(valueOf<T>(100 + i));
    // An unchanged address shows that none of the refilling pushes took a new block.
    ASSERT_EQ(v.begin(), block) << "width " << sizeof(T);
    ASSERT_EQ(v.size(), capacity);

    // The vector is now exactly full, so this push doubles it, from 32 to 64.
    v.push_back(valueOf<T>(999));
    uint32_t bytes = capacity * 2 * static_cast<uint32_t>(sizeof(T));
    EXPECT_EQ(v.capacity(), ((bytes + 7) & ~7u) / sizeof(T)) << "width " << sizeof(T);
    ASSERT_EQ(v.size(), capacity + 1);
    EXPECT_TRUE(v[0] == valueOf<T>(0));
    EXPECT_TRUE(v[1] == valueOf<T>(2));
    for (uint32_t i = 2; i < capacity; ++i)
        ASSERT_TRUE(v[i] == valueOf<T>(100 + i)) << "width " << sizeof(T) << ", element " << i;
    EXPECT_TRUE(v.back() == valueOf<T>(999));
}

TEST(Vector, GrowShrinkGrow)
{
    growShrinkGrow<unsigned char>();
    growShrinkGrow<uint32_t>();
    growShrinkGrow<Rec12>();
    growShrinkGrow<Rec24>();
    growShrinkGrow<string>();
}

TEST(Vector, ClearKeepsBlock)
{
    vector<unsigned int> v;
    for (uint32_t i = 0; i < 5; ++i)
        v.push_back(i);
    // Size 5 in a block for 8. The saved address shows that the push after clear writes into the
    // same block.
    unsigned int* block = v.begin();
    uint32_t capacity = v.capacity();
    v.clear();
    EXPECT_EQ(v.size(), 0u);
    EXPECT_EQ(v.capacity(), capacity);
    v.push_back(7);
    EXPECT_EQ(v.begin(), block);
}

// reserve takes the room at once and exactly (to the 8-byte mark), keeps size and
// elements, never shrinks, and the pushes that follow stay in the block.
TEST(Vector, ReserveTakesExactRoomOnceAndKeepsElements)
{
    vector<unsigned int> v;
    v.push_back(1);
    v.push_back(2);
    v.reserve(13);
    EXPECT_EQ(14u, v.capacity());  // 52 bytes round up to 56
    ASSERT_EQ(2u, v.size());
    EXPECT_EQ(2u, v[1]);
    unsigned int* block = v.begin();
    // These twelve pushes bring the size from 2 to 14, the whole reserved capacity, without a
    // move.
    for (unsigned int i = 3; i <= 14; ++i)
        v.push_back(i);
    EXPECT_EQ(block, v.begin());
    // A request below the present capacity changes nothing.
    v.reserve(4);
    EXPECT_EQ(14u, v.capacity());
    EXPECT_EQ(14u, v[13]);
    vector<string> texts;
    texts.push_back(string("kept"));
    texts.reserve(100);
    EXPECT_EQ(100u, texts.capacity());
    EXPECT_EQ(string("kept"), texts[0]);
}

TEST(Vector, StringsSurviveRelocation)
{
    vector<string> v;
    for (int i = 0; i < 50; ++i)
        v.push_back(string(static_cast<uint32_t>(i + 1), static_cast<char>('a' + i % 26)));
    // 51 strings with the new front. Erasing positions 1 and 2 removes the texts of length 1 and
    // 2, so 49 remain, position 1 has length 3 and the last has length 50.
    v.insert(v.begin(), string("front"));
    v.erase(v.begin() + 1, v.begin() + 3);
    ASSERT_EQ(v.size(), 49u);
    EXPECT_TRUE(v[0] == "front");
    EXPECT_EQ(v[1].size(), 3u);
    EXPECT_EQ(v[48].size(), 50u);

    // Pushing one of its own elements while the block moves.
    vector<string> w;
    w.push_back(string("self"));
    // w[0] refers into the block that a growing push replaces, so the value must be taken over
    // before the old block goes away.
    for (int i = 0; i < 6; ++i)
        w.push_back(w[0]);
    EXPECT_EQ(w.size(), 7u);
    EXPECT_TRUE(w[6] == "self");
    // Seven strings sit in a block for eight, so nothing is reallocated here; the source w[3] is
    // itself shifted by the insertion.
    w.insert(w.begin(), w[3]);
    EXPECT_TRUE(w[0] == "self");
    // The source range is the whole vector, while the insertion both moves its elements and needs
    // a larger block: 8 + 8 = 16.
    w.insert(w.begin() + 1, w.begin(), w.end());
    EXPECT_EQ(w.size(), 16u);
    for (const string& s : w)
        EXPECT_TRUE(s == "self");

    // A moved string leaves its source empty; a copied one does not.
    string keep("keep");
    w.push_back(keep);
    EXPECT_TRUE(keep == "keep");
    string gone("gone");
    w.push_back(static_cast<string&&>(gone));
    EXPECT_TRUE(gone.empty());
}

TEST(Vector, CopyAssignResize)
{
    vector<string> v;
    v.push_back(string("a"));
    v.push_back(string("b"));
    v.push_back(string("c"));
    vector<string> copy(v);
    EXPECT_EQ(copy.capacity(), 3u);  // exact: 3 x 8 bytes
    EXPECT_TRUE(copy == v);
    // Source and target are the same, so the elements must not be destroyed before they are read.
    copy.assign(copy);
    EXPECT_TRUE(copy == v);
    copy.resize(1);
    EXPECT_EQ(copy.size(), 1u);
    // Going from 1 to 4 passes the capacity of 3. Resize asks for exactly four, 32 bytes, where a
    // push would have doubled to six.
    copy.resize(4, string("z"));
    EXPECT_TRUE(copy[3] == "z");
    EXPECT_EQ(copy.capacity(), 4u);
    copy.resize(4);
    EXPECT_EQ(copy.size(), 4u);
    vector<string> moved(static_cast<vector<string>&&>(copy));
    EXPECT_EQ(copy.size(), 0u);
    EXPECT_EQ(moved.size(), 4u);
    // Elements made from a count alone are value-initialised: pointers are null and nested vectors
    // are empty.
    vector<void*> nulls(3);
    EXPECT_EQ(nulls[2], nullptr);
    vector<vector<unsigned int>> nested(2);
    EXPECT_TRUE(nested[1].empty());
}

TEST(Vector, Equality)
{
    const unsigned int a[] = {1, 2, 3};
    const unsigned int b[] = {1, 2, 4};
    EXPECT_TRUE(vector<unsigned int>(a, a + 3) == vector<unsigned int>(a, a + 3));
    EXPECT_FALSE(vector<unsigned int>(a, a + 3) == vector<unsigned int>(b, b + 3));
    // The shorter vector is a prefix of the longer, so only the size tells them apart.
    EXPECT_FALSE(vector<unsigned int>(a, a + 3) == vector<unsigned int>(a, a + 2));
    EXPECT_TRUE(vector<unsigned int>() == vector<unsigned int>());
}

typedef vector<unsigned char> Bytes;

TEST(ByteVector, ExactAllocationThenDoubling)
{
    const unsigned char five[] = {1, 2, 3, 4, 5};
    Bytes v(five, five + 5);
    // Five bytes round up to one 8-byte block. Three more fit without a move, and the ninth byte
    // doubles it to 16.
    EXPECT_EQ(v.capacity(), 8u);
    unsigned char* block = v.begin();
    v.push_back(6);
    v.push_back(7);
    v.push_back(8);
    EXPECT_EQ(v.begin(), block);
    EXPECT_EQ(v.capacity(), 8u);
    v.push_back(9);
    EXPECT_EQ(v.capacity(), 16u);
    for (unsigned i = 0; i < 9; ++i)
        EXPECT_EQ(v[i], i + 1);

    Bytes empty;
    EXPECT_EQ(empty.capacity(), 0u);
    empty.push_back(1);
    EXPECT_EQ(empty.capacity(), 8u);
    Bytes none(0u);
    EXPECT_EQ(none.begin(), nullptr);
}

TEST(ByteVector, Constructors)
{
    Bytes filled(3, 0xAB);
    EXPECT_EQ(filled.size(), 3u);
    EXPECT_EQ(filled[2], 0xAB);
    Bytes zeros(9u);
    EXPECT_EQ(zeros.size(), 9u);
    EXPECT_EQ(zeros.capacity(), 16u);
    EXPECT_EQ(zeros[8], 0);
    const unsigned char src[] = {1, 2, 3, 4, 5, 6};
    Bytes all(src, src + 6);
    // Starting at 4 in six bytes leaves two, so the requested count of 10 is cut to 2 and the part
    // holds 5 and 6.
    Bytes part(all, 4, 10);  // count clipped
    EXPECT_EQ(part.size(), 2u);
    EXPECT_EQ(part[0], 5);
    Bytes copy(all);
    EXPECT_TRUE(copy == all);
    // Changing the copy must not reach the source, which shows that each has its own block.
    copy[0] = 9;
    EXPECT_TRUE(copy != all);
}

TEST(ByteVector, EditingOperations)
{
    const unsigned char src[] = {1, 2, 3, 4};
    struct Case {
        const char* name;
        void (*op)(Bytes&);
        std::vector<unsigned char> expect;
    };
    // Lambdas without captures convert to the plain function pointer in Case. In the first case
    // insert only opens a gap and returns its start, so the lambda fills it. The cases on own
    // bytes read from the range being rewritten: inserting the tail 3, 4 in front must not pick up
    // bytes already shifted.
    const Case cases[] = {
        {"insert gap", [](Bytes& v) { std::memset(v.insert(v.begin() + 1, 2u), 7, 2); }, {1, 7, 7, 2, 3, 4}},
        {"insert fill",
         [](Bytes& v) { v.insert(v.end(), 2u, static_cast<unsigned char>(9)); },
         {1, 2, 3, 4, 9, 9}},
        {"insert own bytes",
         [](Bytes& v) { v.insert(v.begin(), v.begin() + 2, v.end()); },
         {3, 4, 1, 2, 3, 4}},
        {"erase", [](Bytes& v) { v.erase(v.begin() + 1, v.begin() + 3); }, {1, 4}},
        {"resize shorter", [](Bytes& v) { v.resize(1, 5); }, {1}},
        {"resize longer", [](Bytes& v) { v.resize(6, 5); }, {1, 2, 3, 4, 5, 5}},
        {"assign fill", [](Bytes& v) { v.assign(3u, static_cast<unsigned char>(8)); }, {8, 8, 8}},
        {"assign own tail", [](Bytes& v) { v.assign(v.begin() + 2, v.end()); }, {3, 4}},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh vector, so no edit affects the next one.
        Bytes v(src, src + 4);
        c.op(v);
        EXPECT_EQ(std::vector<unsigned char>(v.begin(), v.end()), c.expect) << c.name;
    }
}

TEST(ByteVector, ReserveZeroed)
{
    // Only the bytes the block gains are zeroed: those past the old 8-byte block.
    Bytes v(3, 0xFF);
    // Three bytes sit in an 8-byte block, and 20 rounds up to 24. The bytes gained are 8 to 23,
    // which the loop reads through begin() because they lie past size but inside the capacity.
    v.reserveZeroed(20);
    EXPECT_EQ(v.capacity(), 24u);
    EXPECT_EQ(v.size(), 3u);
    EXPECT_EQ(v[2], 0xFF);
    for (uint32_t i = 8; i < 24; ++i)
        EXPECT_EQ(v.begin()[i], 0) << i;
    v.reserve_int(10);  // already large enough
    EXPECT_EQ(v.capacity(), 24u);
}

}  // namespace
