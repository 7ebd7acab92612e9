#include "api/connection/connection.h"

#include "api/connection/link_timer.h"
#include "foundation/stream.h"

namespace {
const uint32_t kActivityMs = 200;
Connection* currentConnection = nullptr;
}

Connection::Connection()
    : currentChannel(0xFF), chunks(0), reported(0), active(false), activityTimerListener(nullptr), recvPos(0),
      deframeDepth(0), closeReported(false)
{
    activityTimerListener = createListener(this, &Connection::onActivityTimer);
    activityTimerListener->retain();
}

Connection::~Connection()
{
    cout << "~Connection" << endl;
    removeTimer(activityTimerListener, nullptr);
    activityTimerListener->release();
}

bool Connection::hasSession()
{
    for (size_t i = 0; i < sinks.size(); ++i) {
        uint32_t c = sinks[i].channel;
        if (c == 3 || c == 5 || c == 6)
            return true;
    }
    return false;
}

void Connection::addSink(uint32_t channel, IChannelSink* sink)
{
    SinkEntry e = {channel, sink, false};
    sinks.push_back(e);
}

void Connection::removeSink(uint32_t channel, IChannelSink* sink)
{
    for (size_t i = 0; i < sinks.size(); ++i) {
        if (sinks[i].channel == channel && sinks[i].sink == sink) {
            sinks.erase(sinks.begin() + i);
            return;
        }
    }
}

void Connection::addStateListener(EventListener* l)
{
    stateListeners.push_back(Reference<EventListener>(l));
}

void Connection::removeStateListener(EventListener* l)
{
    for (size_t i = 0; i < stateListeners.size(); ++i) {
        if (stateListeners[i] == l) {
            stateListeners.erase(stateListeners.begin() + i);
            return;
        }
    }
}

void Connection::setActivityListener(EventListener* l)
{
    // The timer runs while there is a listener: its tick ends it when there is none.
    if (l && !hasTimer(activityTimerListener, nullptr))
        addTimer(kActivityMs, activityTimerListener, nullptr, false);
    activityListener = l;
}

void Connection::removeActivityListener(EventListener* l)
{
    if (!l || activityListener != l)
        return;
    activityListener = nullptr;
    removeTimer(activityTimerListener, nullptr);
}

void Connection::resetActivity(EventListener* l)
{
    if (l && activityListener == l)
        active = true;
}

void Connection::onActivityTimer(IEvent*)
{
    if (!activityListener)
        return;
    Reference<EventListener> hold(activityListener);
    if (reported < chunks) {
        uint32_t d = chunks - reported + 1;
        uint32_t level = d > 201 ? 100 : d / 2;
        Reference<IEvent> e(new ActivityEvent(level));
        hold->onEvent(e);
        active = true;
        reported = chunks;
    } else if (active) {
        Reference<IEvent> e(new ActivityEvent(0));
        hold->onEvent(e);
        active = false;
    }
    addTimer(kActivityMs, activityTimerListener, nullptr, false);
}

void Connection::fireState(uint32_t state, const string& text)
{
    // One failure may reach the close from more than one road (the session's
    // failure, then a late timer or socket event): it is reported once.
    if (state == 0) {
        if (closeReported)
            return;
        closeReported = true;
    } else {
        closeReported = false;
    }
    // The listeners may release the last other reference to this connection.
    retain();
    Reference<IEvent> e(new ConnectionEvent(state, text));
    std::vector<Reference<EventListener>> snapshot(stateListeners);
    for (size_t i = 0; i < snapshot.size(); ++i) {
        bool still = false;
        for (size_t j = 0; j < stateListeners.size(); ++j)
            if (stateListeners[j] == snapshot[i]) {
                still = true;
                break;
            }
        if (still)
            snapshot[i]->onEvent(e);
    }
    snapshot.clear();
    e = nullptr;
    release();
}

void Connection::rearmClose()
{
    closeReported = false;
}

void Connection::frame(uint8_t channel, const uint8_t* data, uint32_t length)
{
    uint32_t l = length <= 255 ? length : 255;
    sendBuf.push_back((uint8_t)l);
    sendBuf.push_back(channel);
    sendBuf.insert(sendBuf.end(), data, data + l);
    uint32_t done = l;
    while (done < length) {
        uint32_t rest = length - done;
        l = rest <= 255 ? rest : 255;
        sendBuf.push_back((uint8_t)l);
        sendBuf.push_back(0xFF);
        sendBuf.insert(sendBuf.end(), data + done, data + done + l);
        done += l;
    }
}

void Connection::deframe()
{
    // A sink may close the connection, and a state listener may then drop the
    // last reference to it, before this loop resumes.
    retain();
    // Each chunk is consumed (the read position moves past it) before its sink
    // sees it: a sink may read the socket again (a modal loop reached from a
    // handler dispatches the socket message), and that nested deframing must
    // find only what is still unread. Only the outermost call drops the
    // consumed bytes from the buffer.
    ++deframeDepth;
    for (;;) {
        if (recvPos > recvBuf.size())
            recvPos = recvBuf.size();
        size_t left = recvBuf.size() - recvPos;
        if (left < 2)
            break;
        uint32_t l = recvBuf[recvPos];
        if (left < (size_t)l + 2)
            break;
        uint8_t b = recvBuf[recvPos + 1];
        uint32_t channel = b == 0xFF ? currentChannel : b;
        currentChannel = channel;
        // The chunk is copied out: the sink may cause bytes to be appended to
        // the buffer, which may move it.
        uint8_t chunk[255];
        for (uint32_t i = 0; i < l; ++i)
            chunk[i] = recvBuf[recvPos + 2 + i];
        recvPos += (size_t)l + 2;
        IChannelSink* sink = nullptr;
        for (size_t i = 0; i < sinks.size(); ++i)
            if (sinks[i].channel == channel) {
                sink = sinks[i].sink;
                break;
            }
        if (sink) {
            ++chunks;
            sink->receive(b, chunk, l);
        }
    }
    if (--deframeDepth == 0) {
        recvBuf.erase(recvBuf.begin(), recvBuf.begin() + recvPos);
        recvPos = 0;
    }
    release();
}

Connection* getConnection()
{
    return currentConnection;
}

void installConnection(Connection* c)
{
    if (c)
        c->retain();
    currentConnection = c;
}

void releaseConnection()
{
    Connection* c = currentConnection;
    currentConnection = nullptr;
    if (c)
        c->release();
}
