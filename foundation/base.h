#pragma once
// The object core: the reference-counted root of every shared interface and object,
// the smart pointer that holds such objects, and the small interfaces that events and
// event sources implement everywhere.
//
// Ownership rule: a factory returns a new object with a count of 0; whoever keeps a
// pointer takes a reference (a Reference, or a registration such as a listener or a
// timer); the release that brings the count to 0 or below deletes the object. So a
// factory's result that nobody stores must still be released once.
//
// Inheritance rule: every interface and every class derives from IBase VIRTUALLY
// (`class IFoo : public virtual IBase`). An object that implements several interfaces
// then has exactly one IBase part and so one count; a plain (non-virtual) IBase base
// anywhere would give that object a second count and a double delete.
//
// Counts are plain integers: objects are made, retained and released on the GUI
// thread only.
#include <cstdint>

#include "foundation/export.h"

class EventListener;

// The numeric interface ids that IBase::cast answers. An object answers each id it
// implements with a pointer to that interface, null for every other id.
enum CastId : unsigned {
    CAST_WINDOW = 1,  // IWindow
    CAST_TOOLTIP_WINDOW = 2,
    CAST_TOOLBAR = 3,       // IToolbar
    CAST_TEXT_EDIT = 5,     // ITextEdit
    CAST_STATIC = 6,        // IStatic
    CAST_STATUS_BAR = 7,    // IStatusBar
    CAST_CHECK_BOX = 8,     // ICheckBox
    CAST_COMBO_BOX = 9,     // IComboBox
    CAST_TABLE = 10,        // ITable
    CAST_TABBED_PANE = 11,  // ITabbedPane
    CAST_FLOW_PANE = 100,
    CAST_GRID_PANE = 101,
    CAST_SURROUNDED_PANE = 102,  // ISurroundedPane, also answered by the MDI pane
    CAST_FIELD_PANE = 103,
    CAST_MDI_PANE = 104,  // a framed child of the MDI area
    CAST_DECK_PANE = 105,
    CAST_MDI_AREA = 106,        // the area that holds the MDI panes
    CAST_FRAMED_PANE = 107,     // IFramedPane
    CAST_PERSISTENT = 108,      // IPersistent
    CAST_FIELD_TABLE = 109,     // IFieldTable
    CAST_OBJECT = 110,          // IObject and IService
    CAST_GRID_ROW = 111,        // IGridRow
    CAST_ENUM = 200,            // IEnum
    CAST_EVENT_SOURCE = 201,    // IEventSource
    CAST_DEFAULT_BUTTON = 202,  // the default button of a dialog (Enter presses it)
    CAST_TAB_SWITCHER = 203,    // the tab switcher (Ctrl+Tab)
    CAST_ROW_SOURCE = 205,      // a table's row source
    CAST_RECORD = 206,          // the native record a row object keeps its values in
    CAST_VIEW_208 = 208,        // value-editor view kinds
    CAST_CONVERTOR = 210,       // IConvertor
    CAST_VIEW_211 = 211,
    CAST_VIEW_CHECK_BOX = 213,  // the check-box part of a view
    CAST_LOOPER = 1002,         // ILooper
    CAST_OBJECT_HOLDER = 1004,
    CAST_OBJECT_MAP = 1005,
    CAST_ACTION_WINDOW = 1006,  // an action or query window
    CAST_OBJECT_WINDOW = 1007,
    CAST_SETUP_MANAGER = 1008,  // ISetupManager
    CAST_TABLE_PANE = 1009,
    CAST_TABLE_WINDOW = 1010,
    CAST_OBJECT_QUERY = 1011,   // IObjectQuery
    CAST_OBJECT_ACTION = 1012,  // IObjectAction
    CAST_OBJECT_1013 = 1013,    // one further object-model object kind
};

class RUVELO_EXPORT IBase {
public:
    // A new object starts with no references. Copying an object never copies its
    // count: the copy is a new object with holders of its own.
    IBase() : count(0) {}
    IBase(const IBase&) : count(0) {}
    IBase& operator=(const IBase&) { return *this; }

    virtual ~IBase();
    // The interface of this object for the id, or null. Implementations answer their
    // own ids and pass the rest on to their base classes; this one answers nothing.
    virtual void* cast(unsigned id);

    void retain() { ++count; }
    // Drops one reference; deletes the object when the count is then 0 or below, so an
    // object that was never retained goes with its first release.
    void release();

    int32_t refCount() const { return count; }

private:
    int32_t count;
};

// Asks an object for an interface by id and types the answer.
template <class I>
I* castTo(IBase* object, unsigned id)
{
    return object ? static_cast<I*>(object->cast(id)) : nullptr;
}

// Intrusive smart pointer: holds one reference to its object (null allowed).
template <class T>
class Reference {
public:
    Reference() : p(nullptr) {}
    Reference(T* object) : p(object) { retainObject(p); }
    Reference(const Reference& other) : p(other.p) { retainObject(p); }
    template <class U>
    Reference(const Reference<U>& other) : p(other.get())
    {
        retainObject(p);
    }
    Reference(Reference&& other) noexcept : p(other.p) { other.p = nullptr; }
    ~Reference() { releaseObject(p); }

    // The new object is retained before the old one is released, so assigning a
    // Reference the object it already holds alone keeps that object alive. The
    // pointer is stored before the release, so code that runs in the old object's
    // destructor never sees this Reference pointing at it.
    Reference& operator=(T* object)
    {
        retainObject(object);
        T* old = p;
        p = object;
        releaseObject(old);
        return *this;
    }
    Reference& operator=(const Reference& other) { return *this = other.p; }
    template <class U>
    Reference& operator=(const Reference<U>& other)
    {
        T* object = other.get();  // only where U* converts to T* implicitly
        return *this = object;
    }
    Reference& operator=(Reference&& other) noexcept
    {
        if (this != &other) {
            T* old = p;
            p = other.p;
            other.p = nullptr;
            releaseObject(old);
        }
        return *this;
    }

    T* get() const { return p; }
    operator T*() const { return p; }
    T* operator->() const { return p; }
    T& operator*() const { return *p; }

private:
    // Through the IBase part, wherever the virtual base puts it.
    static void retainObject(T* object)
    {
        if (object)
            static_cast<IBase*>(object)->retain();
    }
    static void releaseObject(T* object)
    {
        if (object)
            static_cast<IBase*>(object)->release();
    }

    T* p;
};

// Base of every event object handed to EventListener::onEvent. The firing code makes
// the event and releases it after delivery.
class RUVELO_EXPORT IEvent : public virtual IBase {
public:
    ~IEvent() override;
};

// Anything that fires events to subscribed listeners. It answers CAST_EVENT_SOURCE
// itself; a class that also inherits another cast-answering interface must write its
// own cast that asks both (the compiler insists, as there is no unique overrider).
class RUVELO_EXPORT IEventSource : public virtual IBase {
public:
    ~IEventSource() override;
    void* cast(unsigned id) override;
    // Subscribes the listener; the source keeps a Reference to it until removal.
    virtual void addListener(EventListener* listener) = 0;
    // Unsubscribes the listener found by pointer identity and drops that Reference.
    virtual void removeListener(EventListener* listener) = 0;
};
