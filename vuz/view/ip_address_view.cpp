/*
 * Edits an IPv4 address and turns a typed host name into one without blocking. startResolve,
 * called by the view's group or by onBlur, hands the name to Winsock and puts the request into a
 * shared pool. The answer arrives as a window message, so the thread needs a running message loop;
 * HostLookups::onAnswer finds the request by its task handle and calls answered on the view, if it
 * is still attached. The view then keeps the address in resolved, and commit stores it through the
 * convertor.
 */
#include "vuz/view/ip_address_view.h"

#include <winsock2.h>
#include <windows.h>

#include "foundation/vector.h"
#include "vuz/view/view_base.h"
#include "vuz/view/view_label.h"
#include "vuz/widget/ip_address_edit.h"
#include "vuz/window/null_window.h"
#include "vuz/window/window_event.h"

namespace {

unsigned const HOST_LOOKUP_MESSAGE = 0x8001;

class IPAddressView;

// One look-up: it owns the buffer Winsock writes the answer into and lives until that
// answer has arrived, whatever became of the view that asked. The view only accepts
// the answer of the request it holds as current.
struct HostLookup : public virtual IBase {
    char buffer[MAXGETHOSTSTRUCT];
    HANDLE task = nullptr;
    IPAddressView* view = nullptr;  // not held; cleared when the view lets go
};

// The process-wide receiver of look-up answers: a null window and the requests under
// way, each held until its answer comes.
class HostLookups : public virtual IBase {
public:
    HostLookups() { listener = createListener(this, &HostLookups::onAnswer); }
    // Winsock is started here, before the first look-up needs it. A null result tells startResolve
    // that no answer can be delivered.
    HWND window()
    {
        if (!win) {
            WSADATA data;
            WSAStartup(MAKEWORD(1, 1), &data);
            win = createNullWindow(HOST_LOOKUP_MESSAGE, listener);
        }
        return win ? win->getHandle() : nullptr;
    }
    void add(HostLookup* request) { pending.push_back(Reference<HostLookup>(request)); }
    unsigned count() { return pending.size(); }
    void onAnswer(IEvent* e);

private:
    Reference<EventListener> listener;
    Reference<IWindow> win;
    vector<Reference<HostLookup>> pending;
};

// The extra reference is never released, so the receiver lives as long as the process and late
// answers still find it.
HostLookups* hostLookups()
{
    static HostLookups* one = nullptr;
    if (!one) {
        one = new HostLookups();
        one->retain();
    }
    return one;
}

class ResolvedEvent : public IEvent {};

class IPAddressView : public ViewBase {
public:
    IPAddressView(string const& name, uint32_t* value, IConvertor* convertor)
        : ViewBase(name), valuePointer(value), convertor(convertor), resolved(0)
    {
        editListener = createListener(this, &IPAddressView::onEdit);
        blurListener = createListener(this, &IPAddressView::onBlur);
    }
    // The request is detached first: its answer may still come, and onAnswer must then find a null
    // view instead of this one.
    ~IPAddressView() override
    {
        dropLookup();
        if (edit) {
            edit->removeChangeListener(editListener);
            edit->removeBlurListener(blurListener);
        }
    }

    IWindow* createLabel() override { return createViewLabel(name); }
    IWindow* createWidget(IWindow* label) override
    {
        attachLabel(label);
        edit = castTo<ITextEdit>(createIPAddressEdit(), CAST_TEXT_EDIT);
        widget = edit.get();
        edit->addChangeListener(editListener);
        edit->addBlurListener(blurListener);
        // The view may have been disabled before the edit existed.
        if (disables < 0)
            edit->setEnabled(false);
        return edit;
    }
    void load() override
    {
        if (!edit)
            return;
        // Without this, setText would reach onEdit and the loaded value would be marked as changed
        // by the user.
        edit->removeChangeListener(editListener);
        bool disabled = disables < 0;
        if (disabled)
            edit->setEnabled(true);
        edit->setText(convertor->format(valuePointer));
        if (disabled)
            edit->setEnabled(false);
        edit->addChangeListener(editListener);
        setEntry(convertor->check(edit->getText()) ? LABEL_SHOWN : LABEL_SHOWN_INVALID);
        cancelResolve();
    }
    void commit() override
    {
        if (!edit)
            return;
        if (isEnabled() && isVisible()) {
            string text = edit->getText();
            if (text.size() && text == hostName && resolved) {
                in_addr a;
                a.s_addr = resolved;
                convertor->parse(valuePointer, string(inet_ntoa(a)));
            } else {
                convertor->parse(valuePointer, text);
            }
            setEntry(LABEL_SHOWN);
        } else {
            load();
        }
    }
    // A host name is valid only once its look-up has finished with an address and the edit still
    // holds that same name. While the request is under way the answer is false.
    bool isValid() override
    {
        if (!edit)
            return true;
        string text = edit->getText();
        if (convertor->check(text))
            return true;
        return text.size() && text == hostName && !current && resolved != 0;
    }
    void errorText(string& caption, string& text) override
    {
        caption = viewErrorCaption(name);
        text = string("Error in ");
        text += name;
        text += " - ip address expected!";
    }
    // Returns true if an answer is still to come, after which the listener is called, and false if
    // there is nothing to wait for. The listener is replaced even when a look-up is already
    // running, so the latest caller is the one told.
    bool startResolve(EventListener* listener) override
    {
        done = listener;
        if (current)
            return true;
        if (!edit)
            return false;
        string text = edit->getText();
        // A name that was already looked up is not asked for again, whether it was found or not.
        if (convertor->check(text) || text == hostName)
            return false;
        hostName = text;
        resolved = 0;
        HWND answerWindow = hostLookups()->window();
        Reference<HostLookup> r(new HostLookup);
        HANDLE task = answerWindow ? WSAAsyncGetHostByName(answerWindow, HOST_LOOKUP_MESSAGE, text.c_str(),
                                                           r->buffer, sizeof r->buffer)
                                   : nullptr;
        if (!task) {
            // Nothing will answer: the name counts as looked up and not found, so no
            // group waits for it.
            setEntry(LABEL_CHANGED_INVALID);
            return false;
        }
        r->task = task;
        r->view = this;
        hostLookups()->add(r);
        current = r;
        return true;
    }
    // Forgetting the name lets the same text be looked up again later. A finished look-up is left
    // alone, so its name and address remain usable.
    void cancelResolve() override
    {
        if (!current)
            return;
        dropLookup();
        hostName = string();
    }

    void answered(HostLookup* r, unsigned error)
    {
        if (r != current.get())
            return;  // a request this view has let go of
        // The listener called at the end may drop the last reference to this view.
        Reference<IPAddressView> self(this);
        current->view = nullptr;
        current = nullptr;
        hostent* h = reinterpret_cast<hostent*>(r->buffer);
        // The error is tested first, because the buffer holds a usable hostent only on success. Of
        // several addresses the first is taken.
        if (error == 0 && h->h_addrtype == AF_INET && h->h_length == 4 && h->h_addr_list &&
            h->h_addr_list[0]) {
            uint32_t a;
            memcpy(&a, h->h_addr_list[0], 4);
            resolved = a;
            setEntry(LABEL_CHANGED);
        } else {
            if (edit && edit->getText() == hostName)
                setEntry(LABEL_CHANGED_INVALID);
            resolved = 0;
        }
        if (done) {
            // Held locally because the listener may call startResolve again, which replaces done.
            Reference<EventListener> l(done);
            Reference<IEvent> e(new ResolvedEvent);
            l->onEvent(e);
        }
    }

private:
    // The current request stays alive in the pool; its answer no longer reaches us.
    void dropLookup()
    {
        if (current)
            current->view = nullptr;
        current = nullptr;
    }
    // A pending answer belongs to the old text, so an edit by the user drops it.
    void onEdit(IEvent*)
    {
        if (!isEnabled())
            return;
        setEntry(LABEL_CHANGED);
        cancelResolve();
    }
    void onBlur(IEvent*)
    {
        if (!edit || !isModified() || convertor->check(edit->getText()))
            return;
        setEntry(LABEL_CHANGED_INVALID);
        // Passed on so that whoever waited for the previous look-up also hears of this one; the
        // local reference keeps it alive while startResolve assigns done.
        Reference<EventListener> l(done);
        startResolve(l);
    }

    uint32_t* valuePointer;
    Reference<IConvertor> convertor;
    Reference<ITextEdit> edit;
    Reference<EventListener> editListener;
    Reference<EventListener> blurListener;
    Reference<EventListener> done;
    Reference<HostLookup> current;
    string hostName;
    uint32_t resolved;  // network byte order, as the answer gives it
};

void HostLookups::onAnswer(IEvent* e)
{
    MsgEvent* m = dynamic_cast<MsgEvent*>(e);
    if (!m)
        return;
    HANDLE task = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(m->getWParam()));
    for (Reference<HostLookup>* i = pending.begin(); i != pending.end(); ++i) {
        if ((*i)->task != task)
            continue;
        // This reference keeps the request and its buffer alive once the pool has let go. It
        // leaves the pool before the view is told, since the view's listener may start a new
        // look-up that adds to the list.
        Reference<HostLookup> r(*i);
        pending.erase(i, i + 1);
        if (r->view)
            r->view->answered(r, WSAGETASYNCERROR(m->getLParam()));
        return;
    }
}

}  // namespace

IView* ipAddressView(string const& name, uint32_t* value, IConvertor* convertor)
{
    return new IPAddressView(name, value, convertor);
}

// Also counts requests whose view has let go but whose answer has not come yet.
unsigned pendingHostLookups()
{
    return hostLookups()->count();
}
