/*
 * Keeps a map's objects in the router's order on top of the base map's id tree. List nodes are
 * found by id through a hash table and hold plain pointers, so a node has to go before the base
 * map releases its object. New objects take their place from the order link that createObject
 * stores; later moves come through reposition or placeAfter. positionOf fills in numbers on
 * demand, and changes to the list correct them or take them back, keeping the frontier and the
 * count in step.
 */
#include "api/container/ordered_map.h"

#include "api/connection/login_info.h"
#include "api/message/names.h"
#include "foundation/stream.h"

using nv::keyOf;

namespace {

const uint32_t kNone = 0xFFFFFFFFu;
const uint32_t kId = keyOf(STD_ID, TAG_U32);
const uint32_t kNextId = keyOf(STD_NEXTID, TAG_U32);
const uint32_t kDead = keyOf(STD_DEAD, TAG_U32);

// An object of the map without a list node: a programming error, but one a router's
// messages might reach, so it is logged and the operation refused.
void missingNode()
{
    cout << "ASSERT in " << __FILE__ << ":" << __LINE__ << endl;
}

}  // namespace

// An empty list is the sentinel linked to itself, with the frontier on it. The sentinel never gets
// a number, so appending before it takes no number back.
OrderedObjectMap::OrderedObjectMap(IObjectFactory* factory, const uint32_t* path, bool editable, bool movable,
                                   uint32_t policyMask)
    : ObjectMap(factory, path, editable, policyMask), frontier(&sentinel), numbered(0)
{
    sentinel.prev = sentinel.next = &sentinel;
    sentinel.object = nullptr;
    sentinel.index = kNone;
    sentinel.numbered = false;
    setMoveObjCommand(CMD_MOVEOBJ, movable);
    // Every bit of the mask is needed: mask 6 with policy 4 gives 4 and grants nothing, while mask
    // 0 passes for any login.
    if (movable && (getLogin()->getPolicy() & policyMask) == policyMask)
        commandTable().grant(5);
}

OrderedObjectMap::~OrderedObjectMap()
{
    emptyList();
}

OrderedObjectMap* createOrderedObjectMap(IObjectFactory* factory, const uint32_t* path, bool editable,
                                         bool movable, uint32_t policyMask)
{
    return new OrderedObjectMap(factory, path, editable, movable, policyMask);
}

OrderedObjectMap* createOrderedObjectMap(ObjectCreator creator, const uint32_t* path, bool editable,
                                         bool movable, uint32_t policyMask)
{
    return new OrderedObjectMap(new FunctionObjectFactory(creator, kNone), path, editable, movable,
                                policyMask);
}

OrderedObjectMap* createOrderedObjectMap(ObjectCreator creator, nv::u32_id typeField, const uint32_t* path,
                                         bool editable, bool movable, uint32_t policyMask)
{
    return new OrderedObjectMap(new FunctionObjectFactory(creator, typeField.id), path, editable, movable,
                                policyMask);
}

// ---- the list -------------------------------------------------------------------------

OrderedObjectMap::Node* OrderedObjectMap::nodeOfId(uint32_t id)
{
    auto it = nodes.find(id);
    return it == nodes.end() ? nullptr : it->second;
}

OrderedObjectMap::Node* OrderedObjectMap::nodeOf(IObject* object)
{
    // The pointer is compared too, because a different object may carry an id that the list holds.
    if (!object || !object->hasID())
        return nullptr;
    Node* n = nodeOfId(object->getID());
    return n && n->object == object ? n : nullptr;
}

// A frontier on this node steps to its successor, or it would be left on a node outside the list.
void OrderedObjectMap::unlink(Node* n)
{
    if (frontier == n)
        frontier = n->next;
    n->prev->next = n->next;
    n->next->prev = n->prev;
    n->prev = n->next = n;
}

void OrderedObjectMap::linkBefore(Node* n, Node* before)
{
    n->next = before;
    n->prev = before->prev;
    before->prev->next = n;
    before->prev = n;
}

// Must run while n is still linked, since it walks from n to the frontier. With numbers 0 to 4 and
// n at 2, the count drops to 2 and nodes 2, 3 and 4 lose their flag; their old index means nothing
// until then renumbered.
void OrderedObjectMap::invalidateFrom(Node* n)
{
    if (!n->numbered)
        return;
    numbered = n->index;
    for (Node* p = n; p != frontier; p = p->next)
        p->numbered = false;
    frontier = n;
}

void OrderedObjectMap::renumber(Node* from, Node* to, uint32_t index)
{
    for (Node* p = from;; p = p->next) {
        p->index = index++;
        p->numbered = true;
        if (p == to)
            break;
    }
}

void OrderedObjectMap::moveNode(Node* n, Node* before)
{
    if (n->numbered && before->numbered) {
        // Both places are in the numbered prefix: only the objects between them
        // change their number, so only those are renumbered.
        uint32_t from = n->index;
        uint32_t to = before->index;
        // With A B C D at 0 to 3, moving A before D gives B C A D: B, C and A get 0, 1 and 2, and
        // D keeps 3. Moving D before B takes the other branch and renumbers D, B and C from 1.
        if (from < to) {
            Node* first = n->next;
            unlink(n);
            linkBefore(n, before);
            renumber(first, n, from);
        } else {
            Node* last = n->prev;
            unlink(n);
            linkBefore(n, before);
            renumber(n, last, to);
        }
        return;
    }
    // At least one place lies beyond the numbered prefix, so the prefix is cut at the earlier
    // change. The node becomes the frontier itself when it lands right where the numbers stop.
    invalidateFrom(n);
    unlink(n);
    if (before->numbered) {
        invalidateFrom(before);
        frontier = n;
    } else if (frontier == before) {
        frontier = n;
    }
    linkBefore(n, before);
}

void OrderedObjectMap::emptyList()
{
    for (Node* p = sentinel.next; p != &sentinel;) {
        Node* next = p->next;
        p->object->setOrderLink(0);
        delete p;
        p = next;
    }
    sentinel.prev = sentinel.next = &sentinel;
    frontier = &sentinel;
    numbered = 0;
    nodes.clear();
}

// ---- the map's operations ---------------------------------------------------------------

IObject* OrderedObjectMap::createObject(const nv::message& m, uint32_t id)
{
    IObject* o = ObjectMap::createObject(m, id);
    if (o)
        o->setOrderLink(m.getU32(kNextId, kNone));
    return o;
}

// A known object keeps its place and only passes through the base map. Another object under the
// same id replaces the old one, whose node is erased first so that an id never has two nodes.
void OrderedObjectMap::insert(uint32_t id, IObject* object)
{
    Node* old = nodeOfId(id);
    if (old && old->object == object) {
        ObjectMap::insert(id, object);
        return;
    }
    if (old)
        erase(id);
    ObjectMap::insert(id, object);
    Node* n = new Node;
    n->object = object;
    n->index = kNone;
    n->numbered = false;
    n->prev = n->next = n;
    uint32_t nextId = static_cast<uint32_t>(object->getOrderLink());
    // If the follower is the object itself or is not in the list, the object goes to the end.
    Node* before = nextId != id ? nodeOfId(nextId) : nullptr;
    if (!before)
        before = &sentinel;
    // A new object before a numbered one shifts every number from there on.
    if (before->numbered) {
        invalidateFrom(before);
        frontier = n;
    } else if (frontier == before) {
        frontier = n;
    }
    linkBefore(n, before);
    nodes[id] = n;
}

// The node goes before the base call, because the id tree's reference is what keeps n->object
// usable.
void OrderedObjectMap::erase(uint32_t id)
{
    Node* n = nodeOfId(id);
    if (n) {
        invalidateFrom(n);
        unlink(n);
        n->object->setOrderLink(0);
        nodes.erase(id);
        delete n;
    }
    ObjectMap::erase(id);
}

bool OrderedObjectMap::reposition(IObject* object, uint32_t beforeId)
{
    Node* n = nodeOf(object);
    if (!n) {
        missingNode();
        return false;
    }
    Node* before = beforeId == kNone ? &sentinel : nodeOfId(beforeId);
    if (!before || before == n)
        before = &sentinel;
    // False means nothing moved, which keeps applyChange from firing MAP_MOVED.
    if (n->next == before)
        return false;
    moveNode(n, before);
    return true;
}

bool OrderedObjectMap::placeAfter(IObject* object, uint32_t previousId)
{
    Node* n = nodeOf(object);
    if (!n) {
        missingNode();
        return false;
    }
    // Here the sentinel stands for the front: its next is the first object, so an unknown
    // predecessor puts the object first.
    Node* after = previousId == kNone ? &sentinel : nodeOfId(previousId);
    if (!after || after == n)
        after = &sentinel;
    if (n->prev == after)
        return false;
    moveNode(n, after->next);
    return true;
}

// The nodes are deleted before the base map can release the objects they point to, as in clearAll
// and close.
void OrderedObjectMap::replaceAll(const std::vector<std::pair<uint32_t, Reference<IObject>>>& entries)
{
    Reference<OrderedObjectMap> self(this);
    emptyList();
    ObjectMap::replaceAll(entries);
}

void OrderedObjectMap::clearAll()
{
    Reference<OrderedObjectMap> self(this);
    emptyList();
    ObjectMap::clearAll();
}

void OrderedObjectMap::close()
{
    Reference<OrderedObjectMap> self(this);
    emptyList();
    ObjectMap::close();
}

void OrderedObjectMap::packForCommit(nv::message& m, IObject* object)
{
    ObjectMap::packForCommit(m, object);
    // Only an object without an id sends its wanted place; a link of 0 means none was set.
    if (!object->hasID() && object->getOrderLink() != 0)
        m.setU32(kNextId, static_cast<uint32_t>(object->getOrderLink()));
}

void OrderedObjectMap::applyChange(const nv::message& element, bool quiet, bool* applied)
{
    Reference<OrderedObjectMap> self(this);
    bool done = false;
    ObjectMap::applyChange(element, quiet, &done);
    if (applied)
        *applied = done;
    if (!done || element.getU32(kDead, 0))
        return;
    uint32_t id = element.getU32(kId, kNone);
    Reference<IObject> o(findObject(id));
    if (!o) {
        // A listener of the change removed it again.
        if (applied)
            *applied = false;
        return;
    }
    // An element without STD_NEXTID puts the object last. An object already in front of the named
    // follower causes no event.
    if (reposition(o, element.getU32(kNextId, kNone)) && !quiet)
        fireEvent(MAP_MOVED, id, false, o);
}

void OrderedObjectMap::listIDs(vector<unsigned int>& out)
{
    for (Node* p = sentinel.next; p != &sentinel; p = p->next)
        out.push_back(p->object->getID());
}

uint32_t OrderedObjectMap::nextIdOf(IObject* object)
{
    Node* n = nodeOf(object);
    if (!n || n->next == &sentinel)
        return kNone;
    return n->next->object->getID();
}

// With A to E in the list and A and B numbered, asking for D starts at C, gives C 2 and D 3, and
// leaves the count at 4 and the frontier on E. Asking again returns the stored number at once.
int32_t OrderedObjectMap::positionOf(IObject* object)
{
    Node* n = nodeOf(object);
    if (!n)
        return -1;
    if (!n->numbered) {
        // Numbers from the frontier up to this object: the objects before the
        // frontier keep theirs, the ones after it are numbered when asked for.
        Node* p = frontier;
        for (;;) {
            if (p == &sentinel) {
                missingNode();  // an unnumbered object before the frontier
                return -1;
            }
            p->index = numbered++;
            p->numbered = true;
            if (p == n)
                break;
            p = p->next;
        }
        frontier = n->next;
    }
    return (int32_t)n->index;
}

IObject* OrderedObjectMap::first()
{
    return sentinel.next == &sentinel ? nullptr : sentinel.next->object;
}

ObjectIterator* OrderedObjectMap::createIterator()
{
    return new OrderedIterator(this);
}

// ---- iteration --------------------------------------------------------------------------

OrderedIterator::OrderedIterator(OrderedObjectMap* map)
    : ObjectIterator(map), omap(map), nextId(kNone), started(false)
{}

OrderedIterator::~OrderedIterator()
{}

// The follower's id is noted before the object is handed out, so the caller may remove that object
// and go on. If the follower is removed instead, its id finds no node and the walk ends early.
IObject* OrderedIterator::next()
{
    OrderedObjectMap::Node* n;
    if (!started) {
        started = true;
        n = omap->sentinel.next;
    } else {
        n = nextId == kNone ? nullptr : omap->nodeOfId(nextId);
    }
    if (!n || n == &omap->sentinel) {
        nextId = kNone;
        return nullptr;
    }
    nextId = n->next == &omap->sentinel ? kNone : n->next->object->getID();
    return n->object;
}

void OrderedIterator::reset()
{
    started = false;
    nextId = kNone;
}
