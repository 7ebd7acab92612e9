// The IP address edit and its asynchronous reverse lookups.
//
// Each lookup is its own counted request that owns the host-entry buffer (the
// size the API requires, MAXGETHOSTSTRUCT). Answers arrive as message 0x8001 on
// one process-wide lookup window and are matched to their request by the task
// handle in wParam; a request whose edit cancelled it or went away keeps its
// buffer until its answer arrives, and then finds no edit to tell. A cancel is
// not trusted to stop the lookup's writes into the buffer.
#include "vuz/widget/ip_address_edit.h"

#include <winsock2.h>

#include "foundation/map.h"
#include "foundation/stream.h"
#include "vuz/window/null_window.h"
#include "vuz/window/tooltip.h"
#include "vuz/window/window_event.h"

namespace {

unsigned const LOOKUP_MESSAGE = 0x8001;

class IPAddressEdit;

struct LookupRequest : public virtual IBase {
    char buffer[MAXGETHOSTSTRUCT];
    IPAddressEdit* owner = nullptr;  // not held; cleared when the edit lets go
};

class Lookups : public virtual IBase {
public:
    Lookups() { listener = createListener(this, &Lookups::onAnswer); }
    // The window is made on first use and lives with the process.
    HWND window()
    {
        if (!win) {
            win = createNullWindow(LOOKUP_MESSAGE, listener);
            if (win)
                win->retain();
        }
        return win ? win->getHandle() : nullptr;
    }
    void add(HANDLE task, LookupRequest* request)
    {
        request->retain();
        pending[(uintptr_t)task] = request;
    }
    unsigned count() { return pending.size(); }
    void onAnswer(IEvent* e);

private:
    EventListener* listener;
    IWindow* win = nullptr;
    map<uintptr_t, LookupRequest*> pending;
};

Lookups* lookups()
{
    static Lookups* one = nullptr;
    if (!one) {
        one = new Lookups();
        one->retain();
    }
    return one;
}

class IPAddressEdit : public TextEdit {
public:
    IPAddressEdit()
    {
        widthChars = 8;
        goneListener = createListener(this, &IPAddressEdit::onTooltipGone);
        goneListener->retain();
        lookups()->window();
    }
    ~IPAddressEdit() override
    {
        forgetRequest();
        goneListener->release();
    }

    void destroyed() override
    {
        forgetRequest();
        TextEdit::destroyed();
    }

    IWindow* getTooltipWindow(Point const&) override
    {
        string t = getText();
        unsigned long a = inet_addr(t.c_str());
        if (a == INADDR_NONE && t != "255.255.255.255")
            return nullptr;
        in_addr in;
        in.s_addr = a;
        IWindow* tip = createTooltip(string(inet_ntoa(in)));
        tooltip = tip;
        tip->addDestroyListener(goneListener);
        retain();  // released when the tooltip goes
        if (a != 0 && a != INADDR_NONE && !request) {
            Reference<LookupRequest> r(new LookupRequest);
            HANDLE task = WSAAsyncGetHostByAddr(lookups()->window(), LOOKUP_MESSAGE, (char const*)&a, 4,
                                                AF_INET, r->buffer, sizeof r->buffer);
            if (task) {
                r->owner = this;
                request = r;
                requestTask = task;
                lookups()->add(task, r);
            }
        }
        return tip;
    }

    void answered(LookupRequest* r, unsigned error)
    {
        if (r != request.get())
            return;
        Reference<IBase> hold(static_cast<ITextEdit*>(this));
        request->owner = nullptr;
        request = nullptr;
        requestTask = nullptr;
        if (error == 0 && tooltip) {
            hostent* h = reinterpret_cast<hostent*>(r->buffer);
            TooltipWindow* tw = dynamic_cast<TooltipWindow*>(tooltip.get());
            if (tw && h->h_name)
                tw->replaceTipText(string(h->h_name));
        }
    }

    void onTooltipGone(IEvent*)
    {
        if (request) {
            WSACancelAsyncRequest(requestTask);
            forgetRequest();
            tooltip = nullptr;
        }
        release();
    }

    void forgetRequest()
    {
        if (request)
            request->owner = nullptr;
        request = nullptr;
        requestTask = nullptr;
    }

private:
    Reference<IWindow> tooltip;
    EventListener* goneListener;
    Reference<LookupRequest> request;
    HANDLE requestTask = nullptr;
};

void Lookups::onAnswer(IEvent* e)
{
    MsgEvent* m = dynamic_cast<MsgEvent*>(e);
    if (!m)
        return;
    uintptr_t task = (uintptr_t)m->getWParam();
    LookupRequest** found = pending.get(task);
    if (!found)
        return;
    Reference<LookupRequest> r(*found);
    (*found)->release();
    pending.erase(task);
    if (r->owner)
        r->owner->answered(r, WSAGETASYNCERROR(m->getLParam()));
}

}  // namespace

IWindow* createIPAddressEdit()
{
    return new IPAddressEdit();
}

unsigned pendingAddressLookups()
{
    return lookups()->count();
}
