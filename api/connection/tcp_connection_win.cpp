#include "api/connection/tcp_connection_win.h"

#include <stdio.h>

#include "api/connection/crash_report.h"
#include "api/connection/mac_connection.h"
#include "api/connection/link_timer.h"
#include "foundation/stream.h"
#include "vuz/window/null_window.h"
#include "vuz/window/window.h"
#include "vuz/window/window_event.h"

namespace {
const UINT kSocketMessage = 0x8001;
const uint32_t kDefaultPort = 8291;
const uint32_t kConnectWaitMs = 10000;
// Reads take what the socket holds in large pieces: each read costs calls into the
// system (round trips to the Wine server), and a big table arrives in megabytes. The
// bound per event keeps a fast router from holding off the paints between reads.
const int kReadPiece = 65536;
const size_t kMostPerReadEvent = 1 << 20;

struct ResolveRequest {
    char* host;
    char port[20];
    HWND window;
};

DWORD WINAPI resolverThread(LPVOID arg)
{
    ResolveRequest* r = static_cast<ResolveRequest*>(arg);
    addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* result = nullptr;
    if (getaddrinfo(r->host, r->port, &hints, &result) != 0)
        result = nullptr;
    PostMessageA(r->window, kSocketMessage, 0, (LPARAM)result);
    free(r->host);
    delete r;
    return 0;
}

void startWinsock()
{
    WSADATA data;
    WSAStartup(MAKEWORD(1, 1), &data);
}
}  // namespace

const char* socketErrorText(int code)
{
    switch (code) {
    case 10049:
        return "bad router address";
    case 10050:
        return "network is not up";
    case 10051:
        return "network is unreachable";
    case 10060:
        return "no response";
    case 10061:
        return "connection refused";
    case 10065:
        return "no route to host";
    default:
        return "fatal error";
    }
}

TcpConnection::TcpConnection()
    : sock(INVALID_SOCKET), connecting(true), closing(false), writeSelected(false), port(kDefaultPort),
      connectTimer(-1), addresses(nullptr), nextAddress(0)
{
    socketWindow = createNullWindow(kSocketMessage, createListener(this, &TcpConnection::onSocket));
    resolverWindow = createNullWindow(kSocketMessage, createListener(this, &TcpConnection::onResolved));
    connectTimeoutListener = createListener(this, &TcpConnection::onConnectTimeout);
}

TcpConnection::~TcpConnection()
{
    if (socketWindow)
        socketWindow->destroy();
    if (resolverWindow)
        resolverWindow->destroy();
    cancelConnectTimer();
    freeAddresses();
}

void TcpConnection::connect(const string& address, uint32_t p)
{
    host = address;
    if (p != 0)
        port = p;
    closing = false;
    rearmClose();
    if (!socketWindow || !resolverWindow) {
        // Without its hidden windows no socket event or resolver result could arrive.
        fireState(0, string("could not create window"));
        return;
    }
    startWinsock();
    // The resolver's reference keeps this object alive until its result is handled.
    retain();
    ResolveRequest* r = new ResolveRequest;
    r->host = _strdup(getAddress().c_str());
    snprintf(r->port, sizeof r->port, "%u", getPort());
    r->window = resolverWindow->getHandle();
    HANDLE t = CreateThread(nullptr, 0, resolverThread, r, 0, nullptr);
    if (t)
        CloseHandle(t);
    else
        resolverThread(r);
}

void TcpConnection::onResolved(IEvent* e)
{
    MsgEvent* me = dynamic_cast<MsgEvent*>(e);
    addrinfo* list = me ? (addrinfo*)(intptr_t)me->getLParam() : nullptr;
    if (refCount() == 1) {
        // Everybody else has let go while the name was being resolved.
        if (list)
            freeaddrinfo(list);
        release();
        return;
    }
    release();
    if (!list) {
        string reason("could not resolve ");
        reason.append(host);
        fireState(0, reason);
        return;
    }
    freeAddresses();
    addresses = list;
    nextAddress = 0;
    tryNext(string());
}

void TcpConnection::selectEvents(long events)
{
    if (sock != INVALID_SOCKET && socketWindow) {
        WSAAsyncSelect(sock, socketWindow->getHandle(), kSocketMessage, events);
        writeSelected = (events & FD_WRITE) != 0;
    }
}

void TcpConnection::dropSocket()
{
    if (sock == INVALID_SOCKET)
        return;
    if (socketWindow)
        WSAAsyncSelect(sock, socketWindow->getHandle(), 0, 0);
    writeSelected = false;
    // A crash report must never go to a later socket that got this handle.
    resetCrashSocket((uint64_t)sock);
    closesocket(sock);
    sock = INVALID_SOCKET;
}

void TcpConnection::freeAddresses()
{
    if (addresses)
        freeaddrinfo(addresses);
    addresses = nullptr;
    nextAddress = 0;
}

void TcpConnection::cancelConnectTimer()
{
    if (connectTimer != -1) {
        removeTimerByID((unsigned)connectTimer);
        connectTimer = -1;
    }
}

void TcpConnection::tryNext(const string& reason)
{
    addrinfo* a = addresses;
    for (uint32_t i = 0; a && i < nextAddress; ++i)
        a = a->ai_next;
    if (!a) {
        close(false, reason);
        return;
    }
    ++nextAddress;
    dropSocket();
    sock = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (sock == INVALID_SOCKET) {
        tryNext(string("socket error"));
        return;
    }
    u_long on = 1;
    ioctlsocket(sock, FIONBIO, &on);
    selectEvents(FD_CONNECT);
    if (::connect(sock, a->ai_addr, (int)a->ai_addrlen) == 0)
        return;
    int err = WSAGetLastError();
    if (err == WSAEWOULDBLOCK) {
        cancelConnectTimer();
        connectTimer = (int32_t)addTimer(kConnectWaitMs, connectTimeoutListener, nullptr, false);
        return;
    }
    tryNext(string(socketErrorText(err)));
}

void TcpConnection::onConnectTimeout(IEvent*)
{
    Reference<IBase> self(this);
    connectTimer = -1;
    tryNext(string("connection timed out"));
}

void TcpConnection::onSocket(IEvent* e)
{
    MsgEvent* me = dynamic_cast<MsgEvent*>(e);
    if (!me || sock == INVALID_SOCKET)
        return;
    // The state listeners may drop the last other reference.
    Reference<IBase> self(this);
    uint32_t lp = (uint32_t)me->getLParam();
    uint32_t event = lp & 0xFFFF;
    uint32_t error = lp >> 16;
    if (error != 0) {
        cancelConnectTimer();
        string text(socketErrorText((int)error));
        if (connecting)
            tryNext(text);
        else
            close(false, text);
        return;
    }
    if (event & FD_CONNECT) {
        setCrashSocket((uint64_t)sock);
        connecting = false;
        cancelConnectTimer();
        freeAddresses();
        selectEvents(FD_READ | FD_CLOSE | (sendBuffer().empty() ? 0 : FD_WRITE));
        fireState(1, string());
        return;
    }
    if (event & FD_CLOSE) {
        close(false, string("peer closed connection"));
        return;
    }
    if (event & FD_READ)
        readSome();
    if ((event & FD_WRITE) && sock != INVALID_SOCKET)
        writeSome();
}

void TcpConnection::readSome()
{
    std::vector<uint8_t>& buf = receiveBuffer();
    size_t start = buf.size();
    bool closed = false;
    while (buf.size() - start < kMostPerReadEvent) {
        size_t n = buf.size();
        buf.resize(n + kReadPiece);
        int got = recv(sock, (char*)buf.data() + n, kReadPiece, 0);
        if (got < 0) {
            buf.resize(n);
            int err = WSAGetLastError();
            if (err != WSAEWOULDBLOCK)
                cout << "error while reading err=" << err << endl;
            break;
        }
        buf.resize(n + (size_t)got);
        if (got == 0) {
            closed = true;
            break;
        }
        if (got < kReadPiece)
            break;  // all there was for now
    }
    // What came before a close is delivered first, as it was read.
    if (buf.size() > start)
        deframe();
    if (closed && sock != INVALID_SOCKET)
        close(false, string("peer closed connection"));
}

void TcpConnection::writeSome()
{
    std::vector<uint8_t>& buf = sendBuffer();
    while (!buf.empty()) {
        int sent = ::send(sock, (const char*)buf.data(), (int)buf.size(), 0);
        if (sent < 0) {
            int err = WSAGetLastError();
            if (err == WSAEWOULDBLOCK) {
                // The socket's buffer is full: the write notification resumes.
                if (!writeSelected)
                    selectEvents(FD_READ | FD_WRITE | FD_CLOSE);
                return;
            }
            cout << "ERROR: while sending err=" << err << endl;
            close(false, string("peer closed connection"));
            return;
        }
        buf.erase(buf.begin(), buf.begin() + sent);
    }
    if (closing)
        close(false, string());
    else if (writeSelected)
        selectEvents(FD_READ | FD_CLOSE);
}

void TcpConnection::send(uint8_t channel, const uint8_t* data, uint32_t length)
{
    if (sock == INVALID_SOCKET || closing)
        return;
    bool wasEmpty = sendBuffer().empty();
    frame(channel, data, length);
    // Written at once: a request and its reply are a round trip that the window
    // system's write notification would only lengthen. Write notifications are
    // asked for only when the socket takes less than all (each change of what is
    // asked for is a call into the system, and asking for it brings a message).
    if (wasEmpty && !connecting)
        writeSome();
}

void TcpConnection::close(bool graceful, const string& reason)
{
    closing = true;
    if (graceful && !sendBuffer().empty())
        return;
    dropSocket();
    freeAddresses();
    fireState(0, reason);
}

nv::message TcpConnection::exportState()
{
    nv::message r;
    r.setString(0x20000001, host);
    r.setU32(0x08000002, port);
    r.setU64(0x10000003, (uint64_t)sock);
    r.setBool(0x00000004, false);
    return r;
}

void TcpConnection::describeEndpoint(EndpointPair* pairs, bool release)
{
    // Sized for the largest values: 20 digits of a 64-bit handle plus sign and
    // terminator, 10 digits of a 32-bit port plus sign and terminator.
    static char socketText[24];
    static char portText[12];
    snprintf(socketText, sizeof socketText, "%lld", (long long)(uint64_t)sock);
    snprintf(portText, sizeof portText, "%d", (int)port);
    pairs[0].name = "rfile";
    pairs[0].value = socketText;
    pairs[1].name = "rport";
    pairs[1].value = portText;
    if (release) {
        // The socket now belongs to the instance it is handed to.
        resetCrashSocket((uint64_t)sock);
        if (sock != INVALID_SOCKET && socketWindow)
            WSAAsyncSelect(sock, socketWindow->getHandle(), 0, 0);
        writeSelected = false;
        if (socketWindow)
            socketWindow->destroy();
        if (resolverWindow)
            resolverWindow->destroy();
        socketWindow = nullptr;
        resolverWindow = nullptr;
    }
}

void TcpConnection::importState(const nv::message& record)
{
    host = record.getString(0x20000001, string());
    port = record.getU32(0x08000002, 0);
    closing = false;
    rearmClose();
    startWinsock();
    sock = (SOCKET)record.getU64(0x10000003, (uint64_t)INVALID_SOCKET);
    // A parent that duplicated the socket for this process sends its protocol
    // information: the socket made from it is this process's own. The inherited
    // handle then goes, or it would keep the connection open after a close.
    vector<unsigned char> info = record.getRaw(0x3000000A, vector<unsigned char>());
    if (info.size() == sizeof(WSAPROTOCOL_INFOW)) {
        WSAPROTOCOL_INFOW pi;
        memcpy(&pi, info.data(), sizeof pi);
        SOCKET own = WSASocketW(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &pi, 0, 0);
        if (own != INVALID_SOCKET) {
            if (sock != INVALID_SOCKET && closesocket(sock) != 0)
                CloseHandle((HANDLE)sock);
            sock = own;
        }
    }
    setCrashSocket((uint64_t)sock);
    connecting = false;
    selectEvents(FD_READ | FD_CLOSE | (sendBuffer().empty() ? 0 : FD_WRITE));
}

Connection* createConnection(bool mac)
{
    if (mac) {
        MacConnection* m = new MacConnection(nullptr);
        m->setPort(createMacPort(m));
        installConnection(m);
        return m;
    }
    TcpConnection* c = new TcpConnection();
    installConnection(c);
    return c;
}

Connection* createConnection(const nv::message& record)
{
    Connection* c = createConnection(record.getBool(0x00000004, false));
    if (c)
        c->importState(record);
    return c;
}
