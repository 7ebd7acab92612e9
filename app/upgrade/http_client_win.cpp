/*
 * Runs one GET at a time as a small state machine driven by posted messages. get opens the session
 * once, registers a request number and sends; the status callback looks that number up and posts
 * the result to the hidden window. onMessage discards results whose number is not the running one,
 * and onCompletion then reads piece by piece, handing each to onData until an empty piece ends the
 * body. The state and the request number decide what a late result may still touch, so each way
 * out of a request goes through drop.
 */
#include "app/upgrade/http_client.h"

#include <stdio.h>
#include <string.h>

#include <map>

#include "foundation/stream.h"
#include "vuz/window/null_window.h"
#include "vuz/window/window.h"
#include "vuz/window/window_event.h"

namespace {
const UINT kCompletionMessage = 0x8001;

// Live requests by number, each with the hidden window of its client. The status
// callback runs on the API's threads and may fire after a request was abandoned or
// its client destroyed; it only ever reaches a window through this table.
CRITICAL_SECTION* tableLock()
{
    static CRITICAL_SECTION lock;
    static bool made = false;
    if (!made) {
        // First made on the GUI thread, before any request can call back.
        InitializeCriticalSection(&lock);
        made = true;
    }
    return &lock;
}

std::map<uint32_t, HWND>& liveRequests()
{
    static std::map<uint32_t, HWND> table;
    return table;
}

// Starts at 1 because 0 in the client's requestNumber means that no request is running.
uint32_t nextRequestNumber = 1;

// The completion's number travels in the message's second parameter above the result
// bit, so a completion of an abandoned request is told from one of the running request.
const int kNumberShift = 1;

// Touches no client data: it turns the context back into a number and posts to whatever window
// that number still has.
void CALLBACK httpStatusCallback(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD)
{
    if (status != INTERNET_STATUS_REQUEST_COMPLETE || !info)
        return;
    const INTERNET_ASYNC_RESULT* r = (const INTERNET_ASYNC_RESULT*)info;
    uint32_t number = (uint32_t)context;
    HWND target = nullptr;
    EnterCriticalSection(tableLock());
    std::map<uint32_t, HWND>::iterator it = liveRequests().find(number);
    if (it != liveRequests().end())
        target = it->second;
    // The lock covers only the lookup; the post happens after it is released.
    LeaveCriticalSection(tableLock());
    if (target) {
        // Request 5 succeeding travels as (5 << 1) | 1 = 11; onMessage gets back 11 >> 1 = 5 and
        // the result bit 1.
        LPARAM second = ((LPARAM)number << kNumberShift) | (r->dwResult ? 1 : 0);
        PostMessageA(target, kCompletionMessage, (WPARAM)r->dwError, second);
    }
}

// Stops further posts for the number. Messages already in the queue are not recalled; the number
// test in onMessage drops those.
void forget(uint32_t number)
{
    EnterCriticalSection(tableLock());
    liveRequests().erase(number);
    LeaveCriticalSection(tableLock());
}

string fromCode(const char* prefix, uint32_t code)
{
    char text[64];
    snprintf(text, sizeof text, "%s%lu", prefix, (unsigned long)code);
    return string(text);
}
}  // namespace

// Tries the most specific source first: two fixed texts, then the server's own response text, then
// the API's message table, and last the bare number.
string httpErrorText(uint32_t code)
{
    if (code == ERROR_INTERNET_NAME_NOT_RESOLVED)
        return string("could not resolve server name");
    if (code == ERROR_INTERNET_CANNOT_CONNECT)
        return string("could not connect to server");
    char text[257];
    if (code == ERROR_INTERNET_EXTENDED_ERROR) {
        DWORD error = 0;
        DWORD length = 256;
        if (InternetGetLastResponseInfoA(&error, text, &length) && length > 0) {
            // The length excludes the terminator and is at most 256, which is the last index of
            // the 257-byte buffer.
            text[length < 256 ? length : 256] = 0;
            return string(text);
        }
    }
    // These codes have their texts in the API's own module, not in the system table. Inserts are
    // ignored because no arguments are passed for them.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
                             GetModuleHandleA("wininet.dll"), code, 0, text, 256, nullptr);
    if (n == 0)
        return fromCode("error ", code);
    text[n < 256 ? n : 256] = 0;
    // Message table texts end in a line break, which would spoil a one-line status.
    if (char* cr = strchr(text, '\r'))
        *cr = 0;
    return string(text);
}

HttpClient::HttpClient(IHttpListener* listener)
    : state(0), session(nullptr), connection(nullptr), request(nullptr), requestNumber(0), listener(listener),
      sink(INVALID_HANDLE_VALUE), block(new ReadBlock)
{
    // Makes the lock now, so that the first callback on another thread finds it ready.
    tableLock();
}

HttpClient::~HttpClient()
{
    // Must come before the rest: it takes the number out of the table and swaps out a block that a
    // pending read may still fill, so the delete below frees only an unused one.
    close();
    if (session) {
        InternetSetStatusCallback(session, nullptr);
        InternetCloseHandle(session);
    }
    if (hiddenWindow)
        hiddenWindow->destroy();
    hiddenWindow = nullptr;
    delete block;
}

void HttpClient::report(const string& text, int32_t code)
{
    if (listener)
        listener->onHttpReport(text, code);
}

// The code is a parameter because reporting and closing handles can change the thread's last
// error.
void HttpClient::fail(uint32_t code)
{
    string text("failed: ");
    text.append(httpErrorText(code));
    report(text, -1);
    close();
}

void HttpClient::get(const string& url, HANDLE to)
{
    if (state != 0)
        return;
    body.clear();
    sink = to;
    // Session and hidden window outlive a request and serve later ones. If opening fails, the
    // state is still 0 and another get tries again.
    if (!session) {
        session =
            InternetOpenA("RuVelo", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, INTERNET_FLAG_ASYNC);
        if (!session) {
            cout << "InternetOpen failed error=" << (uint32_t)GetLastError() << endl;
            return;
        }
        InternetSetStatusCallback(session, httpStatusCallback);
        hiddenWindow = createNullWindow(kCompletionMessage, createListener(this, &HttpClient::onMessage));
    }
    report(string("connecting..."), 0);
    char host[256];
    char path[2048];
    URL_COMPONENTSA parts;
    memset(&parts, 0, sizeof parts);
    // The crack copies host and path into the two buffers given here, and fails when either does
    // not fit.
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host;
    parts.dwHostNameLength = sizeof host;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = sizeof path;
    string copy(url);
    if (!InternetCrackUrlA(copy.c_str(), (DWORD)copy.length(), 0, &parts)) {
        fail((uint32_t)GetLastError());
        return;
    }
    // State and table entry are set before the API gets the number, since a callback can fire
    // before the calls below return.
    state = 1;
    requestNumber = nextRequestNumber++;
    // Skips 0 when the counter wraps after 0xFFFFFFFF.
    if (nextRequestNumber == 0)
        nextRequestNumber = 1;
    EnterCriticalSection(tableLock());
    liveRequests()[requestNumber] = hiddenWindow ? (HWND)hiddenWindow->getHandle() : nullptr;
    LeaveCriticalSection(tableLock());
    // The upgrade server is reached on the HTTP port whatever the URL says.
    connection = InternetConnectA(session, host, INTERNET_DEFAULT_HTTP_PORT, nullptr, nullptr,
                                  INTERNET_SERVICE_HTTP, 0, (DWORD_PTR)requestNumber);
    if (connection)
        request = HttpOpenRequestA(connection, "GET", path, nullptr, nullptr, nullptr, INTERNET_FLAG_RELOAD,
                                   (DWORD_PTR)requestNumber);
    // Also covers a failed connect: drop left request null, and the open was then never tried.
    if (!request) {
        fail((uint32_t)GetLastError());
        return;
    }
    // Finished at once, so the completion is handled directly, as if its message had arrived.
    if (HttpSendRequestA(request, nullptr, 0, nullptr, 0)) {
        onCompletion(true, 0);
        return;
    }
    DWORD error = GetLastError();
    // Pending is the normal outcome of an asynchronous send; the result then comes through
    // onMessage.
    if (error != ERROR_IO_PENDING)
        fail(error);
}

void HttpClient::drop()
{
    if (requestNumber != 0)
        forget(requestNumber);
    // From here on, a message still queued for the old number fails the test in onMessage.
    requestNumber = 0;
    // A read still pending fills its block after this: leave that block to it.
    if (state == 3)
        block = new ReadBlock;
    // The request goes before the connection it was opened on.
    if (request)
        InternetCloseHandle(request);
    if (connection)
        InternetCloseHandle(connection);
    request = nullptr;
    connection = nullptr;
}

void HttpClient::close()
{
    // Has to run while the state is still intact: drop recognises a pending read by state 3.
    drop();
    state = 0;
}

uint32_t HttpClient::contentLength()
{
    if (!request)
        return 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    if (!HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &value, &size, nullptr))
        return 0;
    return value;
}

void HttpClient::onMessage(IEvent* e)
{
    MsgEvent* m = dynamic_cast<MsgEvent*>(e);
    if (!m)
        return;
    uint64_t second = (uint64_t)m->getLParam();
    uint32_t number = (uint32_t)(second >> kNumberShift);
    // A completion of an abandoned request belongs to nobody.
    if (number != requestNumber || requestNumber == 0) {
        if (state == 0)
            cout << "onCompletion in wrong state=" << state << endl;
        return;
    }
    onCompletion((second & 1) != 0, (uint32_t)m->getWParam());
}

// Entered with state 1 once the request is answered, or with state 3 once a pending read has
// finished. It loops for as long as reads complete immediately.
void HttpClient::onCompletion(bool result, uint32_t error)
{
    // The owner may drop its last reference from a callback.
    Reference<IBase> self(this);
    if (state == 1) {
        report(string("receiving data..."), 0);
        state = 2;
    } else if (state != 2 && state != 3) {
        cout << "onCompletion in wrong state=" << state << endl;
        return;
    }
    if (!result) {
        fail(error);
        return;
    }
    for (;;) {
        // In state 3 the block already holds the finished read's bytes, so they are delivered
        // before another read is started.
        if (state == 2) {
            memset(&block->buffers, 0, sizeof block->buffers);
            block->buffers.dwStructSize = sizeof block->buffers;
            block->buffers.lpvBuffer = block->bytes;
            block->buffers.dwBufferLength = kPieceBytes;
            if (!InternetReadFileExA(request, &block->buffers, IRF_ASYNC, (DWORD_PTR)requestNumber))
                break;
        }
        // The read replaced the requested size with the number of bytes it delivered; 0 marks the
        // end of the body.
        uint32_t count = block->buffers.dwBufferLength;
        if (count > kPieceBytes)
            count = kPieceBytes;
        uint32_t running = requestNumber;
        onData(block->bytes, count);
        if (count == 0) {
            report(string("done"), 0);
            return;
        }
        // onData failed and closed the request, or its owner started another one.
        if (state == 0 || requestNumber != running)
            return;
        state = 2;
    }
    // Nothing may come between the failed read and this call, or the error code could be lost.
    DWORD code = GetLastError();
    if (code == ERROR_IO_PENDING) {
        // Its message cannot be handled before this returns, because both run on the GUI thread.
        state = 3;
        return;
    }
    fail(code);
}

void HttpClient::onData(const uint8_t* bytes, uint32_t count)
{
    if (count == 0) {
        // Copied and closed first, so that onDone can call get at once: get needs state 0 and
        // clears the body.
        string copy(body);
        close();
        onDone(copy);
        return;
    }
    if (sink != INVALID_HANDLE_VALUE) {
        DWORD put = 0;
        // A short write counts as a failure too. The close sets state 0, which ends the read loop
        // in onCompletion.
        if (!WriteFile(sink, bytes, count, &put, nullptr) || put != count) {
            report(string("failed: couldn't write file to disk"), -1);
            close();
        }
        return;
    }
    // Subtracting cannot wrap, as the body never exceeds the limit. With 4194000 of 4194304 bytes
    // held, a piece of 304 still fits and one of 305 is refused.
    if (count > kMaxMemoryBody - body.length()) {
        cout << "WARNING: HTTP answer longer than " << kMaxMemoryBody << " bytes" << endl;
        report(string("failed: answer too large"), -1);
        close();
        return;
    }
    body.append((const char*)bytes, count);
}

void HttpClient::onDone(const string&)
{}
