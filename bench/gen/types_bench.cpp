// Descriptor types and their packer.
//  1. Resolve: a synthetic package of 300 services, 1,500 containers and 20,000
//     slots (numbers, strings, bools, 64-bit numbers, status kinds, conditions)
//     read as the program reads a service file (one service element at a time,
//     its containers read into types and resolved while its tree is fresh), beside
//     parsing the same document the same way alone; the best of 40 runs of
//     each, taken in turns, so that a busy machine slows both alike. Goal: within 3x
//     of parsing.
//  2. Unpack and pack 100,000 objects of a 20-slot type from their messages'
//     byte form, beside decoding the same messages alone. Goal: unpack (decode
//     included) within 3x of decoding.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "api/message/ids.h"
#include "api/message/message.h"
#include "bench/timing.h"
#include "gen/js_elements.h"
#include "gen/type/ctype.h"
#include "gen/type/descriptor_object.h"
#include "gen/type/generic_packer.h"

namespace {

using benchtime::now;

const char* const kKinds[] = {"number", "string", "bool", "bignumber", "integer"};
const char kLetters[] = {'u', 's', 'b', 'q', 'u'};

std::string package()
{
    std::string d = "[";
    int slot = 0;
    for (int s = 0; s < 300; ++s) {
        if (s)
            d += ",\n";
        d += "{title:'Service " + std::to_string(s) + "', c:[";
        for (int c = 0; c < 5; ++c) {
            if (c)
                d += ",";
            int count = 13 + ((s * 5 + c) % 3 == 0 ? 1 : 0);  // 20,000 slots over 1,500 containers
            d += "{title:'C" + std::to_string(s) + "_" + std::to_string(c) + "', path:[" + std::to_string(s) +
                 "," + std::to_string(c) + "], name:'Item', nameval:'f1', c:[";
            d += "{type:'cond', name:'on', hide:1, c:[{on:'f0'}]},{type:'enable'}";
            for (int i = 0; i < count - 1; ++i, ++slot) {
                int k = i % 5;
                d += ",{type:'" + std::string(kKinds[k]) + "', name:'f" + std::to_string(i) + "', id:'" +
                     kLetters[k] + std::to_string(i + 1) + "'" + (i % 7 == 3 ? ", on:'on'" : "") + "}";
            }
            ++slot;
            d += "]}";
        }
        d += "]}";
    }
    d += "]";
    return d;
}

// Feeds the document as the service loader reads a file: in blocks of 2 KiB, each
// service taken as soon as its element is read, its tree freed before the next.
template <class Each>
void feedElements(const std::string& doc, Each&& each)
{
    JSElementReader reader;
    typedef typename std::remove_reference<Each>::type Call;
    auto call = [](const JSNode* element, void* context) { (*static_cast<Call*>(context))(element); };
    JSElementReader::Result result = JSElementReader::MORE;
    for (size_t at = 0; at < doc.size() && result == JSElementReader::MORE; at += 2048) {
        uint32_t length = (uint32_t)std::min<size_t>(2048, doc.size() - at);
        result = reader.feed(doc.data() + at, length, call, &each);
    }
    if (result == JSElementReader::FAILED)
        fprintf(stderr, "parse failed\n");
}

void parseOnce(const std::string& doc)
{
    feedElements(doc, [](const JSNode*) {});
}

size_t slotsMade = 0;
double buildPart = 1e30, freePart = 1e30;  // the best of the rounds

// As the program takes a package: each container is read and resolved before the
// next is read (a service resolves a container as it adds it), and all are freed
// together when the package goes.
void parseAndResolve(const std::string& doc)
{
    std::vector<std::unique_ptr<CType>> types;
    slotsMade = 0;
    // Not timed type by type: the clock costs about a microsecond a reading under Wine.
    double t1 = now();
    feedElements(doc, [&](const JSNode* service) {
        for (const JSNode* c = service->find("c")->firstChild(); c; c = c->next) {
            std::unique_ptr<CType> t(new CType());
            readTypeKeys(t.get(), c);
            t->resolve();
            slotsMade += t->slots.size();
            types.push_back(std::move(t));
        }
    });
    double t2 = now();
    types.clear();
    double t3 = now();
    buildPart = std::min(buildPart, t2 - t1);
    freePart = std::min(freePart, t3 - t2);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string doc = package();
    // "resolve [loads]" alone, many times over (300 by default): for profiling that part.
    if (argc > 1 && std::string(argv[1]) == "resolve") {
        int loads = argc > 2 ? atoi(argv[2]) : 300;
        for (int i = 0; i < loads; ++i)
            parseAndResolve(doc);
        return 0;
    }
    double parse, resolve;
    // In turns: whichever ran first would otherwise pay alone for the heap's first
    // growth and the caches' first fill.
    benchtime::bestInTurns(
        40, [&] { parseOnce(doc); }, [&] { parseAndResolve(doc); }, &parse, &resolve);
    printf("resolve: %zu slots in 1500 containers, %.1f ms (parse alone %.1f ms): %.2fx parse (goal <= 3x)\n",
           slotsMade, resolve * 1e3, parse * 1e3, resolve / parse);
    printf(
        "  of which parsing, reading and resolving the types %.1f ms, freeing them %.1f ms (best of each)\n",
        buildPart * 1e3, freePart * 1e3);
    // A 20-slot type: numbers, strings, bools, 64-bit numbers.
    std::string typeDoc = "{title:'T', path:[1], c:[";
    for (int i = 0; i < 20; ++i) {
        int k = i % 4;
        typeDoc += std::string(i ? "," : "") + "{type:'" + kKinds[k] + "', name:'f" + std::to_string(i) +
                   "', id:'" + kLetters[k] + std::to_string(i + 1) + "'}";
    }
    typeDoc += "]}";
    JSParser p;
    p.init();
    p.feed(typeDoc.data(), (uint32_t)typeDoc.size());
    CType type;
    readTypeKeys(&type, p.finish());
    type.resolve();

    const int kObjects = 100000;
    std::vector<nv::bytes> flat(kObjects);
    for (int n = 0; n < kObjects; ++n) {
        nv::message m;
        for (int i = 0; i < 20; ++i) {
            uint32_t id = (uint32_t)i + 1;
            switch (i % 4) {
            case 0:
                m.setU32(nv::keyOf(id, TAG_U32), (uint32_t)(n * 7 + i));
                break;
            case 1:
                m.setString(nv::keyOf(id, TAG_STRING), string(("value " + std::to_string(n)).c_str()));
                break;
            case 2:
                m.setBool(nv::keyOf(id, TAG_BOOL), (n + i) & 1);
                break;
            case 3:
                m.setU64(nv::keyOf(id, TAG_U64), (uint64_t)n << 33);
                break;
            }
        }
        nv::flatten(m, flat[n]);
    }
    std::vector<DescriptorObject*> objects(kObjects);
    for (auto& o : objects) {
        o = type.createObject();
        o->retain();
    }
    double decode, unpack;
    benchtime::bestInTurns(
        3,
        [&] {
            for (int n = 0; n < kObjects; ++n) {
                nv::message m(flat[n].data(), flat[n].data() + flat[n].size());
                (void)m;
            }
        },
        [&] {
            for (int n = 0; n < kObjects; ++n) {
                nv::message m(flat[n].data(), flat[n].data() + flat[n].size());
                type.packer->unpack(m, objects[n]);
            }
        },
        &decode, &unpack);
    double pack = benchtime::best(3, [&] {
        for (int n = 0; n < kObjects; ++n) {
            nv::message m;
            type.packer->pack(m, objects[n]);
        }
    });
    printf(
        "unpack: %d objects of 20 slots, %.1f ms with decoding (decode alone %.1f ms): %.2fx decode (goal <= "
        "3x)\n",
        kObjects, unpack * 1e3, decode * 1e3, unpack / decode);
    printf("pack: %d objects of 20 slots, %.1f ms (%.2fx decode)\n", kObjects, pack * 1e3, pack / decode);
    for (auto& o : objects)
        o->release();
    return 0;
}
