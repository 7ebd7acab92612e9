#pragma once
// Events the toolkit hands to listeners: WindowEvent for notifications about a
// window (destruction, reflected control notifications), MsgEvent for a raw
// window message (null windows, typed characters).
#include <windows.h>

#include "foundation/base.h"
#include "foundation/export.h"

class IWindow;

class RUVELO_EXPORT WindowEvent : public virtual IEvent {
public:
    WindowEvent(IWindow* window, unsigned code, int value);
    ~WindowEvent() override;
    virtual IWindow* getWindow();
    virtual int getValue();
    virtual int getId();
    virtual uint64_t getData();
    virtual int getResult();
    virtual void setData(uint64_t data);
    virtual void setId(int id);
    virtual void setResult(int result);

private:
    IWindow* window;  // held
    uint32_t code;
    int32_t value;
    int32_t id = 0;
    uint64_t data = 0;
    int32_t result = 0;
};

class RUVELO_EXPORT MsgEvent : public virtual IEvent {
public:
    MsgEvent(IBase* source, uint64_t wParam, int64_t lParam);
    ~MsgEvent() override;
    virtual IBase* getSource();
    virtual uint64_t getWParam();
    virtual int64_t getLParam();

private:
    IBase* source;  // held
    uint64_t wParam;
    int64_t lParam;
};

RUVELO_EXPORT WindowEvent* createWindowEvent(IWindow* window, unsigned code, int value);
RUVELO_EXPORT MsgEvent* createMsgEvent(IBase* source, uint64_t wParam, int64_t lParam);
