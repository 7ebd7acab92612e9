// The crash filter. It runs on the thread that raised the exception, in a
// process that may have a broken heap: it allocates nothing and takes no lock;
// a fixed text buffer and the stack are all it uses.
#include "api/connection/crash_report.h"

#include <winsock2.h>
#include <windows.h>
#include <dbghelp.h>
#include <tlhelp32.h>

#include "foundation/stream.h"

namespace {

// Text beyond this size is dropped: append clips to the room left, so a long back-trace can crowd
// out the stack words that follow it.
const uint32_t kTextSize = 1300;
// A chunk's length travels in one byte, so 255 is the most sendText can put behind one header.
const uint32_t kMaxPiece = 255;
const uint8_t kCrashChannel = 4;
const uint32_t kFrames = 32;
const uint32_t kStackWords = 32;
// A dying program must not hang on a router that stopped reading.
const DWORD kSendTimeoutMs = 3000;

struct CrashText {
    char bytes[kTextSize];
    uint32_t used;
};
// One static buffer serves the parts of the report in turn: registers, back-trace and stack words,
// then the module list, then the code bytes. After each part used must go back to 0, or the old
// text would be written out again with the next one.
CrashText text;

// Copies what fits and silently leaves out the rest, so used never passes kTextSize: with used at
// 1290, a 16-digit number keeps only its first 10 characters.
void append(const char* b, uint32_t n)
{
    uint32_t room = kTextSize - text.used;
    if (n > room)
        n = room;
    for (uint32_t i = 0; i < n; ++i)
        text.bytes[text.used + i] = b[i];
    text.used += n;
}

void append(const char* s)
{
    uint32_t n = 0;
    while (s[n])
        ++n;
    append(s, n);
}

void appendHex32(uint32_t v)
{
    char d[8];
    crashHex(v, 8, d);
    append(d, 8);
}

void appendHex64(uint64_t v)
{
    char d[16];
    crashHex(v, 16, d);
    append(d, 16);
}

void logText(uint32_t from, uint32_t to)
{
    cout.write(text.bytes + from, to - from);
    cout << endl;
}

SOCKET crashSocketHandle()
{
    return (SOCKET)getCrashSocket();
}

bool haveSocket()
{
    return getCrashSocket() != ~(uint64_t)0;
}

void sendRaw(const char* b, int n)
{
    // send may accept only part of the bytes, so the loop goes on from where it stopped. An error
    // or a timeout ends it without a message.
    while (n > 0) {
        int sent = send(crashSocketHandle(), b, n, 0);
        if (sent <= 0)
            return;
        b += sent;
        n -= sent;
    }
}

// The bytes [from, to) of the buffer as one channel-4 send, in chunks.
void sendText(uint32_t from, uint32_t to)
{
    if (!haveSocket())
        return;
    bool first = true;
    while (from < to) {
        // A text of 600 bytes goes out as chunks of 255, 255 and 90. The second header byte is the
        // channel in the first chunk and 0xFF in the later ones, which marks them as
        // continuations.
        uint32_t n = to - from < kMaxPiece ? to - from : kMaxPiece;
        char head[2] = {(char)n, (char)(first ? kCrashChannel : 0xFF)};
        sendRaw(head, 2);
        sendRaw(text.bytes + from, (int)n);
        from += n;
        first = false;
    }
}

void sendAndLog()
{
    sendText(0, text.used);
    logText(0, text.used);
}

// Returns null for a code outside this short list; crashFilter then prints the number itself.
const char* exceptionName(DWORD code)
{
    switch (code) {
    case 0x80000002:
        return "DATATYPE MISALIGNMENT EXCEPTION";
    case 0xC0000005:
        return "ACCESS VIOLATION EXCEPTION";
    case 0xC000008E:
        return "FLT DIVIDE BY ZERO EXCEPTION";
    case 0xC0000094:
        return "INT DIVIDE BY ZERO EXCEPTION";
    case 0xC00000FD:
        return "STACK OVERFLOW EXCEPTION";
    default:
        return nullptr;
    }
}

void registers(const CONTEXT* c)
{
    struct Reg {
        const char* name;
        DWORD64 value;
    };
    append("rip=");
    appendHex64(c->Rip);
    append(" eflags=");
    appendHex32(c->EFlags);
    append("\n");
    // The names carry their own leading spaces, one more for r8 and r9, so that the 16-character
    // values line up in columns.
    const Reg lines[4][4] = {
        {{"rdi=", c->Rdi}, {" rsi=", c->Rsi}, {" rbp=", c->Rbp}, {" rsp=", c->Rsp}},
        {{"rax=", c->Rax}, {" rbx=", c->Rbx}, {" rcx=", c->Rcx}, {" rdx=", c->Rdx}},
        {{" r8=", c->R8}, {"  r9=", c->R9}, {" r10=", c->R10}, {" r11=", c->R11}},
        {{"r12=", c->R12}, {" r13=", c->R13}, {" r14=", c->R14}, {" r15=", c->R15}},
    };
    for (const auto& line : lines) {
        for (const Reg& r : line) {
            append(r.name);
            appendHex64(r.value);
        }
        append("\n");
    }
    append("\n");
}

void backtrace(DWORD64 rip)
{
    append("backtrace:\n");
    void* frames[kFrames] = {};
    USHORT n = RtlCaptureStackBackTrace(0, kFrames, frames, nullptr);
    // The capture also holds the frames of the filter itself, which come before the faulting
    // function. Printing starts at the frame equal to the faulting rip; if none matches, start
    // stays 0 and the whole capture is printed.
    uint32_t start = 0;
    for (uint32_t i = 0; i < n; ++i)
        if ((DWORD64)(uintptr_t)frames[i] == rip) {
            start = i;
            break;
        }
    HANDLE process = GetCurrentProcess();
    SymInitialize(process, nullptr, FALSE);
    // SYMBOL_INFO ends in a one-character Name array that the library fills past its end. The
    // union reserves 1024 more bytes for the name on the stack.
    union {
        SYMBOL_INFO info;
        char room[sizeof(SYMBOL_INFO) + 1024];
    } symbol;
    for (uint32_t i = start; i < n && frames[i]; ++i) {
        DWORD64 a = (DWORD64)(uintptr_t)frames[i];
        appendHex64(a);
        append(" ");
        ZeroMemory(&symbol, sizeof symbol);
        symbol.info.SizeOfStruct = sizeof(SYMBOL_INFO);
        symbol.info.MaxNameLen = 1024;
        DWORD64 displacement = 0;
        if (SymFromAddr(process, a, &displacement, &symbol.info)) {
            append(symbol.info.Name, symbol.info.NameLen < 1024 ? symbol.info.NameLen : 1024);
            append(" ");
        }
        IMAGEHLP_LINE64 line;
        ZeroMemory(&line, sizeof line);
        line.SizeOfStruct = sizeof line;
        DWORD lineDisplacement = 0;
        if (SymGetLineFromAddr64(process, a, &lineDisplacement, &line) && line.FileName) {
            append(line.FileName);
            append(":");
            appendHex32(line.LineNumber);
        }
        append("\n");
    }
}

void stackWords(const CONTEXT* c)
{
    append("\n\nstack:\n");
    // The word count is the smaller of 32 and rbp - rsp taken as an unsigned
    // 32-bit number (a byte count compared with a word count).
    uint32_t count = (uint32_t)(c->Rbp - c->Rsp);
    if (count > kStackWords)
        count = kStackWords;
    const DWORD64* words = (const DWORD64*)(uintptr_t)c->Rsp;
    for (uint32_t i = 0; i < count; ++i) {
        if (i != 0 && i % 8 == 0)
            append("\n");
        DWORD64 w = 0;
        SIZE_T got = 0;
        // A broken stack pointer must not fault again inside the filter.
        if (!ReadProcessMemory(GetCurrentProcess(), words + i, &w, sizeof w, &got) || got != sizeof w)
            break;
        appendHex64(w);
        append(" ");
    }
    append("\n\n");
}

void modules()
{
    HMODULE kernel = GetModuleHandleA("KERNEL32.DLL");
    typedef HANDLE(WINAPI * Snapshot)(DWORD, DWORD);
    typedef BOOL(WINAPI * ModuleWalk)(HANDLE, LPMODULEENTRY32);
    // The snapshot functions are looked up at run time; when one of them is missing, the module
    // list is left out and the rest of the report still goes ahead.
    Snapshot snapshot =
        kernel ? (Snapshot)(void*)GetProcAddress(kernel, "CreateToolhelp32Snapshot") : nullptr;
    ModuleWalk first = kernel ? (ModuleWalk)(void*)GetProcAddress(kernel, "Module32First") : nullptr;
    ModuleWalk next = kernel ? (ModuleWalk)(void*)GetProcAddress(kernel, "Module32Next") : nullptr;
    if (snapshot && first && next) {
        cout << "linked to KERNEL32!" << endl;
        HANDLE s = snapshot(TH32CS_SNAPMODULE, GetCurrentProcessId());
        if (s == INVALID_HANDLE_VALUE) {
            cout << "createToolhelpSnapshot failed " << (uint32_t)GetLastError() << endl;
        } else {
            MODULEENTRY32 m;
            ZeroMemory(&m, sizeof m);
            // Module32First fails unless dwSize holds the size of the structure.
            m.dwSize = sizeof m;
            if (first(s, &m)) {
                append("modules:\n");
                do {
                    appendHex64((DWORD64)(uintptr_t)m.modBaseAddr);
                    append("    ");
                    append(m.szModule);
                    append("\n");
                } while (next(s, &m));
                CloseHandle(s);
                sendAndLog();
            } else {
                // The error code is read before CloseHandle, which could replace it.
                cout << "moduleFirst failed " << (uint32_t)GetLastError() << endl;
                CloseHandle(s);
            }
        }
    }
    text.used = 0;
}

void codeBytes(DWORD64 rip)
{
    append("\ncode:\n");
    unsigned char code[16];
    SIZE_T got = 0;
    // After a jump to an invalid address there is nothing to read.
    if (ReadProcessMemory(GetCurrentProcess(), (const void*)(uintptr_t)rip, code, sizeof code, &got) &&
        got == sizeof code) {
        static const char hex[] = "0123456789abcdef";
        for (unsigned char b : code) {
            char d[3] = {hex[b >> 4], hex[b & 0xF], ' '};
            append(d, 3);
        }
    }
    append("\n");
    sendAndLog();
}

}  // namespace

long __stdcall crashFilter(EXCEPTION_POINTERS* e)
{
    text.used = 0;
    const EXCEPTION_RECORD* r = e->ExceptionRecord;
    const CONTEXT* c = e->ContextRecord;
    const char* name = exceptionName(r->ExceptionCode);
    if (name) {
        append(name);
    } else {
        append("UNKNOWN EXCEPTION ");
        appendHex32(r->ExceptionCode);
    }
    append(" at address: ");
    appendHex64((DWORD64)(uintptr_t)r->ExceptionAddress);
    append("\n\n");
    registers(c);
    append("ruvelo version: ");
    append("3.42");
    append("\n\n");
    backtrace(c->Rip);
    // What goes to the router ends before the stack words; the log has them.
    uint32_t sendable = text.used;
    stackWords(c);

    if (haveSocket()) {
        SOCKET s = crashSocketHandle();
        // Clearing FIONBIO fails while a window selection is active on the socket, so the
        // selection is cancelled first. Sends then block, and SO_SNDTIMEO bounds each one to three
        // seconds.
        WSAAsyncSelect(s, nullptr, 0, 0);
        u_long blocking = 0;
        ioctlsocket(s, FIONBIO, &blocking);
        DWORD timeout = kSendTimeoutMs;
        setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, (const char*)&timeout, sizeof timeout);
        char preamble[259] = {};
        preamble[256] = 1;
        sendRaw(preamble, sizeof preamble);
    }
    // The stack section begins with a blank line: it stays in the router's copy.
    uint32_t cut = sendable + 2 < text.used ? sendable + 2 : text.used;
    // With 900 bytes before the stack section, the router gets 902 and the log gets everything. If
    // the buffer was already full, cut falls back to used, so nothing past the text is sent.
    sendText(0, cut);
    cout << endl;
    logText(0, text.used);
    text.used = 0;

    modules();
    codeBytes(c->Rip);
    text.used = 0;
    if (haveSocket()) {
        // Same form as a continuation chunk of sendText: length 1, the 0xFF mark, then one zero
        // byte as its content. It goes out after all the text.
        const char end[3] = {1, (char)0xFF, 0};
        sendRaw(end, 3);
    }
    return 1;
}

void installCrashHandler()
{
    // The system keeps one such filter for the whole process, so a later call elsewhere replaces
    // this one. Under a debugger the filter is not called.
    SetUnhandledExceptionFilter(crashFilter);
}
