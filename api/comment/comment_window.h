#pragma once
// The comment window: a small editor of one object's comment with "OK" and "Cancel".
// Each object has at most one; the comment manager keeps them and is the "cmnt"
// object provider, so a saved session reopens them. Windows only.
#include "api/comment/comment.h"
#include "foundation/export.h"

class IMDIPane;
class IToolbar;
class IWindow;

class RUVELO_EXPORT CommentWindow : public IWindowProducer {
public:
    explicit CommentWindow(IObject* object);
    ~CommentWindow() override;
    void* cast(unsigned id) override;
    IWindow* createWindow() override;
    IWindow* createWindowFor(void*) override { return nullptr; }
    string getType() override;
    string getSubtype() override;
    uint32_t getProducerID() override;

    void ok();
    void cancel();
    IObject* getObject() { return object; }
    IWindow* getEditor() { return editor; }
    IToolbar* getToolbar() { return toolbar; }
    bool isEdited() const { return edited; }

private:
    void loadText();
    void onObjectChanged(IEvent*);
    void onTextChanged(IEvent*);
    void onToolbar(IEvent*);
    void onDestroyed(IEvent*);
    void closeWindow();

    Reference<IObject> object;
    Reference<IMDIPane> frame;
    Reference<IWindow> editor;
    Reference<IToolbar> toolbar;
    Reference<IObjectOwner> owner;
    Reference<EventListener> objectListener;
    Reference<EventListener> changeListener;
    Reference<EventListener> destroyListener;
    bool edited;
    bool open;
};

// The comment window of the object, when one is open (for tests and the manager).
RUVELO_EXPORT CommentWindow* findCommentWindow(IObject* object);
