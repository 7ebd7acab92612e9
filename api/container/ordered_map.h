#pragma once
// Ordered object maps: router tables whose order matters (rule lists). Besides the
// id tree the map keeps its objects in a circular list through a sentinel, in the
// router's order: every notification carries STD_NEXTID, the id of the object that
// follows, and a get-all pass places each object after the one before it.
//
// Positions ("#" column) are numbered lazily. The numbered objects always form a
// prefix of the list and a frontier marks the first object without a number, so a
// position asked for numbers only up to that object, and a move renumbers only the
// objects between its old and new place: a table asking positions after every
// reorder pays for what moved, not for the whole list.
#include <stdint.h>

#include <unordered_map>

#include "api/container/object_map.h"

class RUVELO_EXPORT OrderedObjectMap : public ObjectMap {
public:
    OrderedObjectMap(IObjectFactory* factory, const uint32_t* path, bool editable, bool movable,
                     uint32_t policyMask);
    ~OrderedObjectMap() override;

    bool isOrdered() override { return true; }
    IObject* createObject(const nv::message& m, uint32_t id) override;
    void listIDs(vector<unsigned int>& out) override;
    ObjectIterator* createIterator() override;
    void insert(uint32_t id, IObject* object) override;
    void erase(uint32_t id) override;
    bool reposition(IObject* object, uint32_t beforeId) override;
    bool placeAfter(IObject* object, uint32_t previousId) override;
    void replaceAll(const std::vector<std::pair<uint32_t, Reference<IObject>>>& entries) override;
    void clearAll() override;
    void close() override;
    void packForCommit(nv::message& m, IObject* object) override;
    void applyChange(const nv::message& element, bool quiet, bool* applied) override;

    // The id of the object after this one in list order; 0xFFFFFFFF at the end or
    // for an object not in the list.
    uint32_t nextIdOf(IObject* object) override;
    // The object's place in the list, counted from 0; -1 when not in it.
    int32_t positionOf(IObject* object) override;
    // The first object in list order, null when empty.
    virtual IObject* first();

private:
    friend class OrderedIterator;
    struct Node {
        Node* prev;
        Node* next;
        IObject* object;  // the id tree holds it
        uint32_t index;
        bool numbered;
    };

    Node* nodeOf(IObject* object);
    Node* nodeOfId(uint32_t id);
    void unlink(Node* n);
    void linkBefore(Node* n, Node* before);
    // Forgets the numbers from n (numbered) to the frontier; n becomes the frontier.
    void invalidateFrom(Node* n);
    // Moves n before `before` and keeps the numbering right.
    void moveNode(Node* n, Node* before);
    void renumber(Node* from, Node* to, uint32_t index);
    void emptyList();

    Node sentinel;
    Node* frontier;     // the first object without a number (the sentinel when all have one)
    uint32_t numbered;  // how many objects have a number: the frontier's position
    std::unordered_map<uint32_t, Node*> nodes;
};

// The iterator of an ordered map: list order. It remembers the id of the object it
// hands out next, so objects removed meanwhile end the walk instead of dangling.
class RUVELO_EXPORT OrderedIterator : public ObjectIterator {
public:
    explicit OrderedIterator(OrderedObjectMap* map);
    ~OrderedIterator() override;
    IObject* next() override;
    void reset() override;

private:
    Reference<OrderedObjectMap> omap;
    uint32_t nextId;
    bool started;
};

// The three forms of createObjectMap, each with the movable flag: MOVEOBJ is enabled
// when movable and granted at creation when the login policy holds every bit of the mask.
RUVELO_EXPORT OrderedObjectMap* createOrderedObjectMap(ObjectCreator creator, const uint32_t* path,
                                                       bool editable, bool movable, uint32_t policyMask);
RUVELO_EXPORT OrderedObjectMap* createOrderedObjectMap(ObjectCreator creator, nv::u32_id typeField,
                                                       const uint32_t* path, bool editable, bool movable,
                                                       uint32_t policyMask);
RUVELO_EXPORT OrderedObjectMap* createOrderedObjectMap(IObjectFactory* factory, const uint32_t* path,
                                                       bool editable, bool movable, uint32_t policyMask);
