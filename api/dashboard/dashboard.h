#pragma once
// The dashboard: a strip in the main window of small live read-outs of router values
// (applets), each a name followed by its value. The application offers applets with
// addToDashboard; the user adds and removes them with the context menu and reorders
// them by dragging; the shown set and order is kept in the main window's settings
// under "dboard". One dashboard per process.
#include <stdint.h>

#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/member.h"
#include "foundation/string.h"
#include "vuz/window/window.h"

class Dashboard;
class IConvertor;
class ICopyHooks;
class IPasteHooks;
class IPersistent;
class IMessage;
class IObject;
struct IDataObject;

class RUVELO_EXPORT IApplet : public virtual IBase {
public:
    ~IApplet() override;
    // A new window for the dashboard, or null.
    virtual IWindow* createWindow(Dashboard* owner) = 0;
};

// The window of an applet: a label and a value on the button face in a sunken frame.
class RUVELO_EXPORT AppletWindow : public IWindow {
public:
    AppletWindow(Dashboard* owner, const string& label);
    ~AppletWindow() override;

    void setValue(const string& text);
    const string& getValue() const { return value; }
    const string& getLabel() const { return label; }

    void realize(IWindow* parent) override;
    void paint(IDC* dc) override;
    Point computeSize(int w, int h) override;
    bool onLButtonDown(int keys, Point const& p) override;
    bool onLButtonUp(int keys, Point const& p) override;
    bool onMouseMove(int keys, Point const& p) override;
    bool onRButtonUp(int keys, Point const& p) override;
    void dpiChanged() override;

    // The dashboard is gone: the window no longer calls back into it.
    void detachOwner() { owner = nullptr; }

private:
    void measure();

    Dashboard* owner;  // not counted: the dashboard holds its applet windows
    string label;
    string value;
    int32_t valueWidth;
    Point size;
    Point press;
    bool pressed;
};

class RUVELO_EXPORT Dashboard : public IWindow {
public:
    Dashboard();
    ~Dashboard() override;

    // Offers an applet under a list name (the application calls addToDashboard).
    void offer(IApplet* applet, const string& name);
    // Shows offered applet i at the left end; false when there is none or it makes no window.
    bool addApplet(uint32_t index);
    // Destroys a shown applet window.
    void removeApplet(IWindow* window);

    // For applet windows: their context menu and the start of a drag at a point (in
    // the applet window's client coordinates).
    void appletMenu(IWindow* window);
    void startDrag(IWindow* window, Point const& p);

    // The shown applets in shown order (0 = rightmost) and their offered indexes.
    uint32_t shownCount() const { return shown.size(); }
    IWindow* shownWindow(uint32_t i) const { return shown[i].window.get(); }
    uint32_t shownIndex(uint32_t i) const { return shown[i].index; }
    uint32_t offeredCount() const { return offered.size(); }
    int32_t getInsertPosition() const { return insertPosition; }

    void realize(IWindow* parent) override;
    void destroyed() override;
    void layout() override;
    Point computeSize(int w, int h) override;
    void paint(IDC* dc) override;
    bool onRButtonUp(int keys, Point const& p) override;

    void load(IMessage* record);
    void save(IMessage* record, unsigned flags);

    // Drag and drop over the strip (the dashboard's paste hooks call these).
    int dragOver(IDataObject* data, Point const& where);
    bool dropHere();
    void dragLeft();

private:
    struct Offered {
        string name;
        Reference<IApplet> applet;
    };
    struct Shown {
        Reference<IWindow> window;
        uint32_t index;
    };
    int32_t shownAt(IWindow* window);
    void choose(int id, IWindow* on);

    vector<Offered> offered;
    vector<Shown> shown;
    int32_t dragged;
    int32_t insertPosition;
    Reference<ICopyHooks> copyHooks;
    Reference<IPasteHooks> pasteHooks;
    Reference<IPersistent> persistent;
    bool dropRegistered;
};

// The process's dashboard, made by the main window (count 0).
RUVELO_EXPORT Dashboard* createDashboard();
// Offers an applet on the process's dashboard; nothing when there is none.
RUVELO_EXPORT void addToDashboard(IApplet* applet, const string& name);
// An applet showing one field of an object through a convertor; label is the list
// name followed by ":" (count 0).
RUVELO_EXPORT IApplet* monitorApplet(const string& label, IObject* object, const member& field,
                                     IConvertor* convertor);
