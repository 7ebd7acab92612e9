// Reorders in an ordered map while a table asks positions: 1,000 moves of random
// rules in a 10,000-rule list (anywhere, and then by up to 20 places as a user
// drags a rule), after each of which the table asks the positions of the moved
// rule and of the 40 rules on its screen. Beside it, in the same run: a
// plain vector of the same rules moved the same way (std::rotate, positions read
// from the index), and the list renumbered from the first moved place on every
// position asked after a move (the lazy whole-list renumbering the map avoids).
#include <stdint.h>
#include <stdio.h>

#include <algorithm>
#include <list>
#include <random>
#include <vector>

#include "bench/timing.h"
#include "api/connection/connection.h"
#include "api/connection/looper.h"
#include "api/container/ordered_map.h"
#include "tests/link/fake_connection.h"

namespace {

using benchtime::now;

const uint32_t kRules = 10000;
const uint32_t kMoves = 1000;
const uint32_t kScreen = 40;

struct Rule : IObject {
    IPacker* getPacker() override { return nullptr; }
    static void* create(const nv::message&) { return static_cast<IObject*>(new Rule); }
};

struct Move {
    uint32_t id;
    uint32_t before;  // 0xFFFFFFFF: to the end
    uint32_t top;     // first row on the table's screen
};

// Moves anywhere in the list (far), or by up to 20 places as a user drags a rule
// (near); the list is followed so that a near target is really near.
std::vector<Move> script(bool near)
{
    std::mt19937 rng(near ? 105 : 104);
    std::vector<uint32_t> list;
    for (uint32_t id = 1; id <= kRules; id++)
        list.push_back(id);
    std::vector<Move> out;
    for (uint32_t i = 0; i < kMoves; i++) {
        Move m;
        uint32_t from = rng() % kRules;
        m.id = list[from];
        if (near) {
            int32_t to = static_cast<int32_t>(from) + static_cast<int32_t>(rng() % 41) - 20;
            to = std::max<int32_t>(0, std::min<int32_t>(to, kRules - 1));
            m.before = list[to];
        } else {
            m.before = rng() % 50 == 0 ? 0xFFFFFFFF : list[rng() % kRules];
        }
        if (m.before == m.id)
            m.before = 0xFFFFFFFF;
        m.top = near ? (from > 20 ? from - 20 : 0) : rng() % (kRules - kScreen);
        list.erase(list.begin() + from);
        auto at = m.before == 0xFFFFFFFF ? list.end() : std::find(list.begin(), list.end(), m.before);
        list.insert(at, m.id);
        out.push_back(m);
    }
    return out;
}

// The map: reposition, then the positions a table asks.
double runMap(const std::vector<Move>& moves, uint64_t* checksum)
{
    const uint32_t path[] = {90, 0xFFFFFFFF};
    Reference<OrderedObjectMap> map(createOrderedObjectMap(&Rule::create, path, false, true, 0));
    std::vector<Reference<IObject>> rules;
    for (uint32_t id = 1; id <= kRules; id++) {
        Reference<IObject> o(map->createObject(nv::message(), id));
        map->insert(id, o);
        rules.push_back(o);
    }
    map->positionOf(rules.back());  // numbered once, as a table shows it first
    double t0 = now();
    uint64_t sum = 0;
    for (const Move& m : moves) {
        map->reposition(rules[m.id - 1], m.before);
        sum += map->positionOf(rules[m.id - 1]);
        // The table's screen: 40 rules from a row it shows.
        for (uint32_t k = 0; k < kScreen; k++)
            sum += map->positionOf(rules[(m.top + k) % kRules]);
    }
    double t = now() - t0;
    *checksum = sum;
    map->close();
    return t;
}

// The reference: a vector of ids, moved by rotate; a position is a search.
double runVector(const std::vector<Move>& moves, uint64_t* checksum)
{
    std::vector<uint32_t> v;
    std::vector<uint32_t> at(kRules + 1);
    for (uint32_t id = 1; id <= kRules; id++)
        v.push_back(id);
    for (uint32_t i = 0; i < kRules; i++)
        at[v[i]] = i;
    double t0 = now();
    uint64_t sum = 0;
    for (const Move& m : moves) {
        uint32_t from = at[m.id];
        uint32_t to = m.before == 0xFFFFFFFF ? kRules : at[m.before];
        if (from < to) {
            std::rotate(v.begin() + from, v.begin() + from + 1, v.begin() + to);
            for (uint32_t i = from; i < to; i++)
                at[v[i]] = i;
        } else if (to < from) {
            std::rotate(v.begin() + to, v.begin() + from, v.begin() + from + 1);
            for (uint32_t i = to; i <= from; i++)
                at[v[i]] = i;
        }
        sum += at[m.id];
        for (uint32_t k = 0; k < kScreen; k++)
            sum += at[(m.top + k) % kRules + 1];
    }
    double t = now() - t0;
    *checksum = sum;
    return t;
}

// As written without the frontier: every move forgets the numbers from there to
// the end, and the next position asked renumbers the whole list.
double runRenumberAll(const std::vector<Move>& moves, uint64_t* checksum)
{
    struct Node {
        uint32_t id;
        uint32_t index;
    };
    std::list<Node> l;
    std::vector<std::list<Node>::iterator> where(kRules + 1);
    for (uint32_t id = 1; id <= kRules; id++)
        where[id] = l.insert(l.end(), Node{id, 0xFFFFFFFF});
    bool numbered = false;
    auto renumber = [&] {
        uint32_t i = 0;
        for (Node& n : l)
            n.index = i++;
        numbered = true;
    };
    double t0 = now();
    uint64_t sum = 0;
    for (const Move& m : moves) {
        auto it = where[m.id];
        auto before = m.before == 0xFFFFFFFF ? l.end() : where[m.before];
        l.splice(before, l, it);
        numbered = false;  // a move forgets the numbers; the first position asked renumbers
        if (!numbered)
            renumber();
        sum += it->index;
        for (uint32_t k = 0; k < kScreen; k++)
            sum += where[(m.top + k) % kRules + 1]->index;
    }
    double t = now() - t0;
    *checksum = sum;
    return t;
}

}  // namespace

int main()
{
    Reference<FakeConnection> connection(new FakeConnection);
    installConnection(connection);
    bool agree = true;
    for (int near = 0; near < 2; near++) {
        std::vector<Move> moves = script(near != 0);
        uint64_t a = 0, b = 0, c = 0;
        double map = 1e30, vec = 1e30, all = 1e30;
        for (int round = 0; round < 5; round++) {
            map = std::min(map, runMap(moves, &a));
            vec = std::min(vec, runVector(moves, &b));
            all = std::min(all, runRenumberAll(moves, &c));
        }
        printf("ordered map, %u rules, %u %s reorders with %u positions asked after each:\n", kRules, kMoves,
               near ? "near (up to 20 places)" : "far (anywhere)", kScreen + 1);
        printf("  ordered map:                 %8.2f ms (%.2f us per reorder)\n", map * 1e3,
               map * 1e6 / kMoves);
        printf("  reference, vector rotate:    %8.2f ms (%.2f us per reorder)  map/vector %.2fx\n", vec * 1e3,
               vec * 1e6 / kMoves, map / vec);
        printf("  renumbering the whole list:  %8.2f ms (%.2f us per reorder)\n", all * 1e3,
               all * 1e6 / kMoves);
        printf("  positions agree: %s\n", (a == b && b == c) ? "yes" : "NO");
        agree = agree && a == b && b == c;
    }
    releaseLooper();
    releaseConnection();
    return agree ? 0 : 1;
}
