// The doit and terminal containers.
#include <stdlib.h>

#include "foundation/stream.h"
#include "gen/skin.h"
#include "gen/slots/slot.h"
#include "gen/type/container_kinds.h"
#include "gen/type/container_windows.h"
#include "gen/type/containers.h"
#include "gen/type/descriptor_object.h"
#include "gen/type/generic_packer.h"

namespace {

// Runs a one-shot command, and, as a variant of it, opens a terminal. A doit with slots opens a
// window to fill them in; one without runs at once, or after a yes to its confirmation text. Both
// go through a runner, which init() creates for the path, while CTerminal::prepare() creates a
// local one that hands its request to the function stored here. stop() drops the runner and blocks
// a new one.
TerminalWindowOpener terminalOpener = nullptr;

void openTerminal(const nv::message& request)
{
    if (!terminalOpener) {
        cout << "no terminal window in this build" << endl;
        return;
    }
    terminalOpener(request);
}

// The answer to a doit's question: a yes runs it.
class DoitYes : public EventListener {
public:
    explicit DoitYes(CDoit* doit) : doit(doit) {}
    // run() tests the runner itself, so a yes that comes after stop() does nothing.
    void onEvent(IEvent*) override { doit->run(); }

private:
    CDoit* doit;  // the service owns it for the life of the program
};

}  // namespace

void setTerminalWindowOpener(TerminalWindowOpener opener)
{
    terminalOpener = opener;
}

CDoit::CDoit(const char* t)
    : command(-1), progress(nullptr), confirm(nullptr), errorPrefix(nullptr), autoreset(false), stopped(false)
{
    title = dupText(t);
}

CDoit::~CDoit()
{
    freeText(progress);
    freeText(confirm);
    freeText(errorPrefix);
}

CDoit* cdoit(const char* title)
{
    return new CDoit(title);
}

CDoit& CDoit::path(unsigned a, unsigned b, unsigned c)
{
    setContainerPath(this, a, b, c);
    return *this;
}

CDoit& CDoit::path(unsigned a, unsigned b)
{
    return path(a, b, 0xFFFFFFFFu);
}

void CDoit::resolve()
{
    if (resolved)
        return;
    if (title)
        applyDefaultName(this);
    CType::resolve();
}

void CDoit::init(Skin* s)
{
    CType::init(s);
    if (stopped)
        return;
    // A runner already made by CTerminal::prepare() is kept. A command left at -1 is passed on as
    // 0xFFFFFFFF.
    if (!runner)
        runner = createCommandRunner(createObject(), CType::path, (uint32_t)command);
    if (errorPrefix)
        runner->setErrorPrefix(string(errorPrefix));
    if (confirm)
        runner->setConfirmation(string(confirm));
}

IObject* CDoit::defaultObject()
{
    // Makes the runner on demand if asked before init(). After stop(), init() returns early and
    // the result is null.
    if (!runner)
        init(getDefaultSkin());
    return runner ? runner->getObject() : nullptr;
}

void CDoit::run()
{
    if (runner) {
        // The extra reference keeps the runner alive if the command leads to stop(), which clears
        // the field.
        Reference<IObjectCommand> hold(runner);
        hold->run(nullptr);
    }
}

bool CDoit::hasSlots() const
{
    // Null entries do not count, so a list of nothing but nulls makes a doit without slots.
    for (Slot* s : slots)
        if (s)
            return true;
    return false;
}

IWindow* CDoit::makeWindow(bool page)
{
    IObject* object = defaultObject();
    if (hasSlots())
        return object ? createWindow(object, page) : nullptr;
    if (!object)
        return nullptr;
    if (!confirm) {
        // The command has been started although null is returned, so a null window is not a sign
        // of failure here.
        run();
        return nullptr;
    }
    const ContainerWindowMakers& m = containerWindowMakers();
    string question = objectTitle(object);
    if (question.empty())
        question = string(orEmpty(title));
    if (m.askQuestion) {
        Reference<EventListener> yes(new DoitYes(this));
        m.askQuestion(question, string(confirm), yes);
    } else {
        // Without a way to ask, the command is not run: a confirmation text is never skipped.
        cout << "no question boxes in this build: " << confirm << " not asked" << endl;
    }
    return nullptr;
}

IWindow* CDoit::createWindow(IObject* object, bool)
{
    if (!object)
        return nullptr;
    // Clears what was entered last time before the window shows the object.
    if (autoreset)
        resetValues(object);
    const ContainerWindowMakers& m = containerWindowMakers();
    return m.doitWindow ? m.doitWindow(this, object) : nullptr;
}

void CDoit::addToTableWindow(IWindow* window)
{
    addOpenButton(this, window, defaultObject());
}

void CDoit::stop()
{
    CType::stop();
    stopped = true;
    runner = nullptr;
}

// ---- terminal ------------------------------------------------------------------------------

CTerminal::CTerminal(const char* t) : CDoit(t)
{}

CTerminal::~CTerminal()
{}

CTerminal* cterminal(const char* title)
{
    return new CTerminal(title);
}

void CTerminal::resolve()
{
    if (resolved)
        return;
    // Its object always packs (into the terminal's request), with or without a path;
    // a type with a path gets its packer from the base.
    if (!packer && !(CType::path && CType::path[0] != 0xFFFFFFFFu)) {
        // A null path and one that begins with the end mark both count as no path. The packer is
        // set before the base resolves, and retain() takes the type's reference by hand.
        packer = new GenericPacker(-1);
        packer->retain();
    }
    CDoit::resolve();
}

void CTerminal::prepare()
{
    // Has to come before init(): once the base has made a runner for the path, this leaves it in
    // place.
    if (!runner && !stopped)
        runner = createLocalRunner(createObject(), openTerminal);
}
