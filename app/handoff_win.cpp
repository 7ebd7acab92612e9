#include "app/handoff_win.h"

#include <winsock2.h>

#include <stdio.h>

#include "api/connection/connection.h"
#include "api/connection/legacy_proxy.h"
#include "api/connection/looper.h"
#include "app/handoff.h"
#include "app/start_ids.h"
#include "foundation/stream.h"

namespace {
// The protocol information of the socket duplicated for the child, inside the
// connection hand-over.
const uint32_t kSocketInfoKey = 0x3000000A;

class StdinInput : public IHandoffInput {
public:
    bool read(void* buffer, uint32_t length, uint32_t* got, uint32_t* error) override
    {
        DWORD n = 0;
        if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, length, &n, nullptr)) {
            DWORD code = GetLastError();
            // The writer closed its end: the end of the stream.
            if (code == ERROR_BROKEN_PIPE) {
                *got = 0;
                return true;
            }
            *error = code;
            return false;
        }
        *got = n;
        return true;
    }
};

HANDLE inheritableCopy(DWORD which)
{
    HANDLE h = GetStdHandle(which);
    HANDLE copy = nullptr;
    if (h && h != INVALID_HANDLE_VALUE &&
        DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return copy;
    return nullptr;
}

bool ownPath(char* path, DWORD size)
{
    DWORD n = GetModuleFileNameA(nullptr, path, size);
    return n > 0 && n < size;
}
}  // namespace

bool startChildProgram(const char* program, const nv::message& start, HANDLE* process)
{
    return startChildWith(program, start, process, nullptr, nullptr);
}

bool startChildWith(const char* program, const nv::message& startMessage, HANDLE* process,
                    ChildStartHook hook, void* data)
{
    nv::message start(startMessage);
    char own[261];
    if (!program) {
        if (!ownPath(own, sizeof own)) {
            cout << "ERROR: could get path to myself" << endl;
            return false;
        }
        program = own;
    }
    SECURITY_ATTRIBUTES inherit = {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        cout << "ERROR: CreatePipe failed" << endl;
        return false;
    }
    SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si;
    GetStartupInfoA(&si);
    si.cb = sizeof si;
    si.hStdInput = readEnd;
    si.hStdOutput = inheritableCopy(STD_OUTPUT_HANDLE);
    si.hStdError = inheritableCopy(STD_ERROR_HANDLE);
    si.dwFlags |= STARTF_USESTDHANDLES;
    char commandLine[] = "ruvelo -";
    PROCESS_INFORMATION pi;
    BOOL started =
        CreateProcessA(program, commandLine, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    // The child has its own copies now (or none was started).
    CloseHandle(readEnd);
    if (si.hStdOutput)
        CloseHandle(si.hStdOutput);
    if (si.hStdError)
        CloseHandle(si.hStdError);
    if (!started) {
        cout << "ERROR: could not start process" << endl;
        CloseHandle(writeEnd);
        return false;
    }
    CloseHandle(pi.hThread);
    if (hook)
        hook(pi.dwProcessId, start, data);
    if (process)
        *process = pi.hProcess;
    else
        CloseHandle(pi.hProcess);

    nv::bytes flat = nv::flatten(start);
    uint32_t length = (uint32_t)flat.size();
    uint8_t head[4] = {(uint8_t)length, (uint8_t)(length >> 8), (uint8_t)(length >> 16),
                       (uint8_t)(length >> 24)};
    DWORD written = 0;
    if (!WriteFile(writeEnd, head, 4, &written, nullptr)) {
        cout << "write len failed " << (uint32_t)GetLastError() << endl;
    } else if (!WriteFile(writeEnd, flat.data(), length, &written, nullptr)) {
        cout << "write msg failed " << (uint32_t)GetLastError() << endl;
    } else if (written < length) {
        cout << "partial write " << (uint32_t)written << ", size=" << length << endl;
    }
    CloseHandle(writeEnd);
    return true;
}

bool startChildSession(const nv::message& start)
{
    return startChildProgram(nullptr, start, nullptr);
}

nv::message readHandoffMessage()
{
    StdinInput input;
    return readHandoffFrom(input);
}

namespace {
// Between the child's start and the writing of its message: the socket duplicated
// into the child the way the sockets layer shares sockets between processes. A
// system whose sockets layer keeps its own table of sockets per process knows an
// inherited handle only as a handle, not as a socket.
void duplicateSocketForChild(DWORD childId, nv::message& start, void* data)
{
    SOCKET s = (SOCKET)(uintptr_t)data;
    WSAPROTOCOL_INFOW info;
    if (WSADuplicateSocketW(s, childId, &info) != 0) {
        cout << "WSADuplicateSocket failed " << (uint32_t)WSAGetLastError() << endl;
        return;
    }
    nv::message handOver = start.getMessage(START_HANDOVER, nv::message());
    const unsigned char* p = (const unsigned char*)&info;
    handOver.setRaw(kSocketInfoKey, nv::bytes(p, p + sizeof info));
    start.setMessage(START_HANDOVER, handOver);
}
}  // namespace

bool handOffSession(nv::message& start, const char* program, HANDLE* process)
{
    Reference<Connection> c(getConnection());
    if (!c || !c->isOpen()) {
        cout << "ERROR: no connection to hand over" << endl;
        return false;
    }
    IProxy* proxy = getLooper()->getProxy();
    nv::message handOver = c->exportState();
    start.setMessage(START_HANDOVER, handOver);
    start.setMessage(START_SESSION_STATE, proxy->exportState());
    start.setBool(START_LEGACY, dynamic_cast<LegacyProxy*>(proxy) != nullptr);
    // The child finds the socket under the same handle value only when it inherits
    // it; a socket is not always made inheritable.
    uint64_t socketHandle = handOver.getU64(0x10000003, ~(uint64_t)0);
    if (socketHandle != ~(uint64_t)0)
        SetHandleInformation((HANDLE)(uintptr_t)socketHandle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    // From here on this process reads nothing more from the socket and asks for no
    // more of its events: those belong to the socket, and the child asks for its own.
    EndpointPair pairs[2];
    c->describeEndpoint(pairs, true);
    bool mac = handOver.getBool(0x00000004, false);
    bool started = startChildWith(program, start, process, mac ? nullptr : duplicateSocketForChild,
                                  (void*)(uintptr_t)socketHandle);
    // The session's keys and the socket are the child's now; they stay out of this
    // process's copy of the start message.
    start.removeItem(START_HANDOVER);
    start.removeItem(START_SESSION_STATE);
    start.removeBool(START_LEGACY);
    // Only this process's handle goes: the TCP connection has no socket window after
    // the release, so its close asks nothing of the socket; the MAC port forgot its
    // handle on release, so it is closed here.
    c->close(false, string("handed over"));
    if (mac && socketHandle != ~(uint64_t)0)
        closesocket((SOCKET)socketHandle);
    return started;
}
