// The comment windows and their manager.
#include "api/comment/comment_window.h"

#include <map>

#include "foundation/provider.h"
#include "vuz/mdi/mdi.h"
#include "vuz/toolbar/toolbar.h"
#include "vuz/widget/text_edit.h"
#include "vuz/winmgr/window_manager.h"

namespace {

const char kProvider[] = "cmnt";

// One per process, made on first use and never destroyed: the object provider under
// "cmnt" and the map from each object (by address) to its window.
class CommentManager : public IObjectProvider {
public:
    // Finds the object's window or makes one. The map holds plain pointers: the window retains
    // itself in its constructor and is taken out again when its frame is destroyed.
    CommentWindow* windowOf(IObject* object)
    {
        auto it = windows.find(object);
        if (it != windows.end())
            return it->second;
        CommentWindow* w = new CommentWindow(object);
        windows[object] = w;
        return w;
    }
    // Searches by window, not by key. Once the entry is gone, the next request for that object
    // makes a new window instead of returning a dead pointer.
    void forget(CommentWindow* w)
    {
        for (auto it = windows.begin(); it != windows.end(); ++it)
            if (it->second == w) {
                windows.erase(it);
                return;
            }
    }
    CommentWindow* find(IObject* object)
    {
        auto it = windows.find(object);
        return it == windows.end() ? nullptr : it->second;
    }

    // A saved comment window: the object is looked up through its own provider (the
    // key names it), then its comment window goes to the consumer.
    void lookup(const string& key, unsigned flags, IObjectConsumer* consumer) override
    {
        // Holds the consumer through the whole call, even after the adapter has let go of it.
        Reference<IObjectConsumer> keep(consumer);
        lookupObject(key, string(), flags, new Adapter(this, consumer));
    }

private:
    // Stands between the object lookup and the real consumer: it receives the object and passes on
    // that object's comment window, or null when nothing usable was found.
    struct Adapter : IObjectConsumer {
        Adapter(CommentManager* manager, IObjectConsumer* target) : manager(manager), target(target) {}
        void consume(IBase* found) override
        {
            IObject* object = castTo<IObject>(found, CAST_OBJECT);
            if (!target)
                return;
            // The target is cleared before the call, so a repeated or nested answer stops at the
            // check above. The local reference keeps the consumer alive meanwhile.
            Reference<IObjectConsumer> t(target);
            target = nullptr;
            t->consume(object ? static_cast<IWindowProducer*>(manager->windowOf(object)) : nullptr);
        }
        CommentManager* manager;
        Reference<IObjectConsumer> target;
    };

    std::map<IObject*, CommentWindow*> windows;  // each window holds itself while open
};

// Null until the first initialisation, so code that may run earlier checks it.
CommentManager* manager = nullptr;

}  // namespace

void initCommentManager()
{
    if (manager)
        return;
    manager = new CommentManager;
    manager->retain();  // for the life of the process
    registerProvider(string(kProvider), manager);
}

void openCommentFor(IObject* object)
{
    if (!object)
        return;
    initCommentManager();
    // Held here so that the window outlives the opening call even if it is closed during it.
    Reference<CommentWindow> w(manager->windowOf(object));
    openWindow(w.get(), nullptr);
}

CommentWindow* findCommentWindow(IObject* object)
{
    return manager ? manager->find(object) : nullptr;
}

CommentWindow::CommentWindow(IObject* object) : object(object), edited(false), open(true)
{
    // Balanced by the release in onDestroyed. Without it, the window could be freed while the
    // manager's map still points to it.
    retain();  // until the frame's window goes
    string title("Comment for ");
    title += object->getName();
    frame = createMDIPane(title, object->getIcon(), 6, 0);
    destroyListener = createListener(this, &CommentWindow::onDestroyed);
    frame->addDestroyListener(destroyListener);
    editor = createTextEdit(true, true, false);
    if (ITextEdit* e = castTo<ITextEdit>(editor, CAST_TEXT_EDIT)) {
        e->setWidthChars(20);
        e->setHeightLines(5);
        changeListener = createListener(this, &CommentWindow::onTextChanged);
        e->addChangeListener(changeListener);
    }
    frame->setCenter(editor);
    toolbar = createToolbar(true);
    frame->setRight(toolbar);
    // One listener serves both buttons; onToolbar tells them apart by id, 0 for OK and 1 for
    // Cancel.
    Reference<EventListener> clicks(createListener(this, &CommentWindow::onToolbar));
    toolbar->addButton(0, string("OK"), nullptr, string("OK"));
    toolbar->addButton(1, string("Cancel"), nullptr, string("Cancel"));
    toolbar->setListener(0, clicks);
    toolbar->setListener(1, clicks);
    toolbar->setDefaultButton(0);
    // The owner is remembered so that the listener is later removed from the same one it was added
    // to.
    owner = object->getOwner();
    objectListener = createListener(this, &CommentWindow::onObjectChanged);
    if (owner)
        owner->addObjectListener(object, objectListener);
    // Comes last because it needs the editor and the change listener made above.
    loadText();
}

CommentWindow::~CommentWindow()
{}

void* CommentWindow::cast(unsigned id)
{
    // The pointer leaves as void*, so it must be converted to the producer base first. Other ids
    // are answered by the frame.
    if (id == CAST_OBJECT)
        return static_cast<IWindowProducer*>(this);
    return frame ? frame->cast(id) : nullptr;
}

IWindow* CommentWindow::createWindow()
{
    return frame;
}

string CommentWindow::getType()
{
    return string(kProvider);
}

string CommentWindow::getSubtype()
{
    return object->getOwner() ? object->getType() : string();
}

uint32_t CommentWindow::getProducerID()
{
    return object->getID();
}

void CommentWindow::loadText()
{
    // The user's text stays once typed; loading is no edit.
    ITextEdit* e = castTo<ITextEdit>(editor, CAST_TEXT_EDIT);
    if (edited || !e)
        return;
    // Setting the text with the listener attached could mark the window as edited, and later
    // changes of the object would then no longer be loaded.
    e->removeChangeListener(changeListener);
    e->setText(commentOf(object));
    e->addChangeListener(changeListener);
}

void CommentWindow::onObjectChanged(IEvent*)
{
    loadText();
}

void CommentWindow::onTextChanged(IEvent*)
{
    edited = true;
}

void CommentWindow::onToolbar(IEvent* event)
{
    ToolbarEvent* e = dynamic_cast<ToolbarEvent*>(event);
    if (!e)
        return;
    // Either button may destroy the frame, and onDestroyed then drops the window's own reference;
    // this one keeps the object valid until the handler returns.
    Reference<CommentWindow> self(this);
    if (e->getId() == 0)
        ok();
    else if (e->getId() == 1)
        cancel();
}

void CommentWindow::ok()
{
    if (!open)
        return;
    Reference<CommentWindow> self(this);
    // The text is read and committed while the editor's frame still stands.
    commitComment(object, editor->getText());
    closeWindow();
}

void CommentWindow::cancel()
{
    closeWindow();
}

void CommentWindow::closeWindow()
{
    // The open flag is cleared in onDestroyed, not here, so the cleanup is the same whether a
    // button or the frame itself ends the window.
    if (open && frame)
        frame->destroy();
}

void CommentWindow::onDestroyed(IEvent*)
{
    if (!open)
        return;
    // Cleared first, so a second notification returns above and the constructor's reference is
    // released only once.
    open = false;
    // Keeps the members usable to the end of this method, past the release below.
    Reference<CommentWindow> self(this);
    if (manager)
        manager->forget(this);
    if (owner && objectListener)
        owner->removeObjectListener(object, objectListener);
    owner = nullptr;
    objectListener = nullptr;
    if (toolbar)
        toolbar->removeAllListeners();
    release();
}
