#pragma once
// One asynchronous HTTP GET at a time over the platform's internet API. The API runs
// the transfer on threads of its own; its status callback only posts a window message
// to the client's hidden window, so every read, every write of the body and every call
// into the owner happens on the GUI thread.
#include <windows.h>
#include <wininet.h>

#include <stdint.h>

#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/string.h"

class IWindow;

// Hears the client's progress texts (code 0) and failure texts (code -1).
class RUVELO_EXPORT IHttpListener {
public:
    virtual ~IHttpListener() {}
    virtual void onHttpReport(const string& text, int32_t code) = 0;
};

class RUVELO_EXPORT HttpClient : public virtual IBase {
public:
    // The body goes to memory when the sink is this value.
    static HANDLE memorySink() { return INVALID_HANDLE_VALUE; }
    // The size of one read: no piece handed to onData is longer.
    static const uint32_t kPieceBytes = 4096;
    // The most a body kept in memory may hold: the version and change-log texts are
    // small, and the server's answer is not trusted to be.
    static const uint32_t kMaxMemoryBody = 4u << 20;

    explicit HttpClient(IHttpListener* listener);
    ~HttpClient() override;

    // Starts a GET of the URL (always from port 80) into the open file or into memory.
    // Ignored while a request runs.
    void get(const string& url, HANDLE sink);
    // Abandons the running request; the client is idle again.
    void close();
    // The response's Content-Length, 0 without a request or without the header.
    uint32_t contentLength();
    // 0 idle, 1 request sent, 2 reading, 3 read pending.
    int32_t getState() const { return state; }

    // The whole body arrived; empty when it went to a file.
    virtual void onDone(const string& body);
    // One piece of the body, then once with count 0 at its end. The base writes the
    // piece to the sink; a derived class calls it for that.
    virtual void onData(const uint8_t* bytes, uint32_t count);

    // Run on the GUI thread for each completion the status callback posted.
    void onCompletion(bool result, uint32_t error);

protected:
    void report(const string& text, int32_t code);
    void fail(uint32_t code);

private:
    // What an asynchronous read fills: it lives apart from the client, so that a read
    // still pending when the request is abandoned never writes into a freed client.
    struct ReadBlock {
        INTERNET_BUFFERSA buffers;
        uint8_t bytes[kPieceBytes];
    };

    void onMessage(IEvent* e);
    void drop();

    Reference<IWindow> hiddenWindow;
    int32_t state;
    HINTERNET session;
    HINTERNET connection;
    HINTERNET request;
    // The status callback's context: the number of the running request, looked up in
    // a table of live requests, never a pointer the callback could follow after the
    // client is gone.
    uint32_t requestNumber;
    IHttpListener* listener;  // not owned
    string body;
    HANDLE sink;
    ReadBlock* block;
};

// The text for an internet API error code.
RUVELO_EXPORT string httpErrorText(uint32_t code);
