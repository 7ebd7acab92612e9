#pragma once
// Callbacks. Every callback of the program is an EventListener: a reference-counted
// object with one operation that receives an event. Most are binders that call a
// member function of a target object.
//
// Who holds whom: a factory returns the listener with a count of 0; the registration
// that receives it (an event source, a timer, a pending request ...) keeps it in a
// Reference and drops it when the registration goes, which deletes it. A listener made
// and never registered must be released once by its maker.
//
// A plain binder (createListener) does not keep its target alive: the target removes
// its registrations before it goes away. createRefListener's binder holds a reference
// to its target, for objects that must outlive every registration that can call them.
#include "foundation/base.h"
#include "foundation/export.h"

class RUVELO_EXPORT EventListener : public virtual IBase {
public:
    ~EventListener() override;
    virtual void onEvent(IEvent* event) = 0;
};

// Common base of the binders and of FunctionListener.
class RUVELO_EXPORT BinderBase : public EventListener {
public:
    ~BinderBase() override;
};

// Calls target->method(event). The target is not retained.
template <class T>
class Binder : public BinderBase {
public:
    typedef void (T::*Method)(IEvent*);
    Binder(T* target, Method method) : target(target), method(method) {}
    // A virtual method resolves through the target's dynamic class.
    void onEvent(IEvent* event) override
    {
        if (target)
            (target->*method)(event);
    }

private:
    T* target;
    Method method;
};

// Like Binder, but keeps the target alive for as long as the binder lives.
template <class T>
class RefBinder : public BinderBase {
public:
    typedef void (T::*Method)(IEvent*);
    RefBinder(T* target, Method method) : target(target), method(method) {}
    void onEvent(IEvent* event) override
    {
        if (target)
            (target.get()->*method)(event);
    }

private:
    Reference<T> target;
    Method method;
};

// Calls a plain function with the event.
class RUVELO_EXPORT FunctionListener : public BinderBase {
public:
    typedef void (*Function)(IEvent*);
    explicit FunctionListener(Function function);
    ~FunctionListener() override;
    void onEvent(IEvent* event) override;

private:
    Function function;
};

// A new Binder (count 0) calling target->method. The method may belong to a base
// class of T.
template <class T, class C>
EventListener* createListener(T* target, void (C::*method)(IEvent*))
{
    return new Binder<T>(target, method);
}

// A new RefBinder (count 0) that retains the target (when not null) until the binder
// is deleted.
template <class T, class C>
EventListener* createRefListener(T* target, void (C::*method)(IEvent*))
{
    return new RefBinder<T>(target, method);
}
