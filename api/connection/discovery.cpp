/*
 * Runs the scan as a cycle of timers and turns answers into objects for the subscribers. The first
 * subscriber starts rescan, which opens the port, sends a probe and sets the close timer; its tick
 * closes the sockets and sets the rescan timer, which begins the cycle again. Meanwhile the port
 * hands the datagrams it reads to onAnswer, which updates a known neighbour or adds a new one. The
 * neighbours map finds an object by key, and arrival keeps the ids in age order. Both can name
 * objects that subscribers have since removed, so an id is looked up before it is used.
 */
#include "api/connection/discovery.h"

#include <stdlib.h>
#include <string.h>

#include "api/connection/link_ids.h"
#include "api/connection/link_timer.h"
#include "foundation/stream.h"

using namespace linkid;

namespace {
const uint32_t kId = linkid::key(STD_ID, TAG_U32);
const uint32_t kMacField = linkid::key(1, TAG_RAW);
const uint32_t kAddressField = linkid::key(2, TAG_ADDR6);
const uint32_t kIdentityField = linkid::key(3, TAG_STRING);
const uint32_t kVersionField = linkid::key(4, TAG_STRING);
const uint32_t kBoardField = linkid::key(5, TAG_STRING);
const uint32_t kPlixField = linkid::key(6, TAG_BOOL);
const uint32_t kScopeField = linkid::key(7, TAG_U32);
const uint32_t kTypeField = linkid::key(8, TAG_U32);
const uint32_t kUptimeField = linkid::key(9, TAG_U32);
const uint32_t kLastType = 13;

// value points into the received datagram and is not a copy, so a Tlv must not outlive that
// buffer; text makes the copies. present tells an empty value from a missing one.
struct Tlv {
    const uint8_t* value;
    uint32_t length;
    bool present;
};

string text(const Tlv& t)
{
    return t.present ? string((const char*)t.value, t.length) : string();
}
}  // namespace

Discovery::Discovery(IDiscoveryPort* p)
    : LocalServer(kHandlerId), port(p), probeTimer(-1), rescanTimer(-1), closeTimer(-1)
{
    probeListener = createListener(this, &Discovery::onProbeTick);
    rescanListener = createListener(this, &Discovery::onRescanTick);
    closeListener = createListener(this, &Discovery::onCloseTick);
}

Discovery::~Discovery()
{
    cout << "~Discovery" << endl;
    // stop still needs the port to close its sockets, so the port is deleted after it.
    stop();
    delete port;
}

// -1 means that no timer is running. The id is taken by reference and reset, so a second cancel
// does nothing.
void Discovery::cancel(int32_t& timer)
{
    if (timer != -1) {
        removeTimerByID((unsigned)timer);
        timer = -1;
    }
}

void Discovery::firstSubscriber()
{
    cout << " discovery started" << endl;
    rescan();
}

void Discovery::noSubscribers()
{
    cout << "discovery stopped" << endl;
    stop();
}

void Discovery::stop()
{
    if (port)
        port->closeAll();
    cancel(probeTimer);
    cancel(rescanTimer);
    cancel(closeTimer);
}

nv::message Discovery::otherCommand(nv::message& request)
{
    if (request.getU32(kCmd, 0) != 1)
        return notImplemented();
    if (port && port->isOpen()) {
        cancel(closeTimer);
        port->closeAll();
    }
    // Removing notifies each neighbour as dead.
    std::vector<uint32_t> ids = objectIds();
    forgetNeighbours();
    for (size_t k = 0; k < ids.size(); ++k)
        removeObject(ids[k]);
    // rescan overwrites rescanTimer without cancelling it; a timer still pending here would fire
    // later and begin an extra scan.
    cancel(rescanTimer);
    rescan();
    return nv::message();
}

void Discovery::rescan()
{
    cout << "rescaning" << endl;
    rescanTimer = -1;
    if (!port)
        return;
    int r = port->open();
    if (r == IDiscoveryPort::kNoSocket)
        return;
    if (r == IDiscoveryPort::kBindFailed) {
        // Another program may hold the port, so the bind is tried again after half a second.
        cancel(rescanTimer);
        rescanTimer = (int32_t)addTimer(kBindRetryMs, rescanListener, nullptr, false);
        return;
    }
    cancel(closeTimer);
    closeTimer = (int32_t)addTimer(kScanMs, closeListener, nullptr, false);
    sendProbe();
}

void Discovery::sendProbe()
{
    probeTimer = -1;
    static const uint8_t probe[4] = {0, 0, 0, 0};
    port->sendProbe(probe, sizeof probe);
}

void Discovery::onProbeTick(IEvent*)
{
    // The reference keeps this object alive until the handler returns, even if the last other one
    // is dropped meanwhile.
    Reference<IBase> self(this);
    sendProbe();
}

void Discovery::onRescanTick(IEvent*)
{
    Reference<IBase> self(this);
    rescanTimer = -1;
    rescan();
}

void Discovery::onCloseTick(IEvent*)
{
    Reference<IBase> self(this);
    closeTimer = -1;
    cancel(probeTimer);
    port->closeAll();
    cancel(rescanTimer);
    // The wait is 30000 to 32999 ms; the random part spreads out the probes of several programs on
    // one segment.
    rescanTimer =
        (int32_t)addTimer(kRescanMs + (unsigned)(rand() % kJitterMs), rescanListener, nullptr, false);
}

bool Discovery::parseAnswer(const uint8_t* d, uint32_t length, const IPv6Address& from, uint32_t scope,
                            bool v6, nv::message& record)
{
    if (length < 4)
        return false;
    Tlv tlv[kLastType + 1];
    memset(tlv, 0, sizeof tlv);
    uint32_t p = 4;
    // Anyone on the segment can answer: every length is checked against what
    // actually arrived before it is used.
    while (p < length) {
        if (length - p < 4)
            return false;
        // Type and length are big-endian: 00 05 00 03 followed by three bytes is type 5 with a
        // value of length 3.
        uint32_t type = ((uint32_t)d[p] << 8) | d[p + 1];
        uint32_t n = ((uint32_t)d[p + 2] << 8) | d[p + 3];
        p += 4;
        // Comparing with the bytes left avoids a sum that could wrap. One length that does not fit
        // refuses the whole datagram.
        if (n > length - p)
            return false;
        // Higher types are stepped over by their length. When a type is repeated, the last one
        // counts.
        if (type <= kLastType) {
            tlv[type].value = d + p;
            tlv[type].length = n;
            tlv[type].present = true;
        }
        p += n;
    }
    if (!tlv[1].present || tlv[1].length != 6)
        return false;
    record.setRaw(kMacField, vector<unsigned char>(tlv[1].value, tlv[1].value + 6));
    record.setAddr6(kAddressField, from);
    record.setU32(kScopeField, v6 ? scope : 0);
    record.setString(kIdentityField, text(tlv[5]));
    record.setString(kVersionField, text(tlv[7]));
    record.setString(kBoardField, text(tlv[12]));
    record.setBool(kPlixField, tlv[13].present);
    record.setU32(kTypeField, v6 ? 1 : 0);
    // This value is little-endian, unlike the headers: 10 0E 00 00 is 3600. With a length other
    // than 4 the field is left out of the record.
    if (tlv[10].present && tlv[10].length == 4) {
        const uint8_t* u = tlv[10].value;
        record.setU32(kUptimeField, (uint32_t)u[0] | ((uint32_t)u[1] << 8) | ((uint32_t)u[2] << 16) |
                                        ((uint32_t)u[3] << 24));
    }
    return true;
}

bool Discovery::onAnswer(const uint8_t* data, uint32_t length, const IPv6Address& from, uint32_t scope,
                         bool v6)
{
    Reference<IBase> self(this);
    nv::message record;
    if (!parseAnswer(data, length, from, scope, v6, record))
        return false;
    NeighbourKey key = keyOf(record);
    uint32_t found = 0;
    std::map<NeighbourKey, uint32_t>::iterator known = neighbours.find(key);
    if (known != neighbours.end()) {
        // A subscriber may have removed the object meanwhile.
        const nv::message* o = findObject(known->second);
        if (o && keyOf(*o) == key)
            found = known->second;
        else
            neighbours.erase(known);
    }
    if (found) {
        // parseAnswer leaves the id out, so it is put in before the record replaces the object.
        record.setU32(kId, found);
        setObject(found, record);
        return true;
    }
    // Anyone on the segment can answer, with any number of made-up addresses: the list
    // is bounded, and the neighbour heard first goes first.
    while (objectCount() >= kMaxNeighbours && !arrival.empty()) {
        uint32_t oldest = arrival.front();
        arrival.pop_front();
        const nv::message* o = findObject(oldest);
        // An id whose object is already gone frees no room, so the loop goes on to the next
        // oldest.
        if (!o)
            continue;
        std::map<NeighbourKey, uint32_t>::iterator k = neighbours.find(keyOf(*o));
        if (k != neighbours.end() && k->second == oldest)
            neighbours.erase(k);
        removeObject(oldest);
    }
    uint32_t id = addObject(record);
    neighbours[key] = id;
    arrival.push_back(id);
    if (arrival.size() > 2 * (size_t)kMaxNeighbours) {
        // Ids removed by subscribers would otherwise pile up here.
        std::deque<uint32_t> live;
        for (size_t k = 0; k < arrival.size(); ++k)
            if (findObject(arrival[k]))
                live.push_back(arrival[k]);
        arrival.swap(live);
    }
    return true;
}

// Six MAC bytes, then the sixteen of the address, so a router that answers over both IPv4 and IPv6
// counts as two neighbours. Without a 6-byte MAC those bytes stay zero.
Discovery::NeighbourKey Discovery::keyOf(const nv::message& record)
{
    NeighbourKey key;
    key.fill(0);
    vector<unsigned char> mac = record.getRaw(kMacField, vector<unsigned char>());
    if (mac.size() == 6)
        memcpy(key.data(), &mac[0], 6);
    IPv6Address a = record.getAddr6(kAddressField);
    memcpy(key.data() + 6, a.bytes, 16);
    return key;
}

void Discovery::forgetNeighbours()
{
    neighbours.clear();
    arrival.clear();
}
