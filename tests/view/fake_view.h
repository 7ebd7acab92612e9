#pragma once
// A scripted view for the group tests: its validity, resolution and modification are set
// by the test, and it counts the calls the group makes.
#include "foundation/listener.h"
#include "vuz/view/view.h"

class FakeView : public IView {
public:
    explicit FakeView(const char* tag) : tag(tag) {}
    IWindow* createLabel() override { return nullptr; }
    IWindow* createWidget(IWindow*) override { return nullptr; }
    void load() override
    {
        ++loads;
        modified = false;
    }
    void commit() override { ++commits; }
    bool isModified() override { return modified; }
    void enable() override { ++disableCount; }
    void disable() override { --disableCount; }
    bool isEnabled() override { return disableCount >= 0; }
    void show() override { ++showCount; }
    void hide() override { --showCount; }
    bool isVisible() override { return showCount > 0; }
    bool isValid() override { return valid; }
    void errorText(string& caption, string& text) override
    {
        caption = string("Wrong ");
        caption += tag;
        text = string("text of ");
        text += tag;
    }
    bool startResolve(EventListener* done) override
    {
        ++resolveStarts;
        if (!resolves)
            return false;
        pendingDone = done;
        return true;
    }
    void cancelResolve() override
    {
        ++cancels;
        pendingDone = nullptr;
    }
    // Ends the running resolution: the view becomes valid when it found an answer.
    void finishResolve(bool found)
    {
        Reference<EventListener> d(pendingDone);
        pendingDone = nullptr;
        if (found)
            valid = true;
        if (d)
            d->onEvent(nullptr);
    }

    string tag;
    bool modified = false;
    bool valid = true;
    bool resolves = false;
    int disableCount = 0;
    int showCount = 1;
    int loads = 0, commits = 0, resolveStarts = 0, cancels = 0;
    Reference<EventListener> pendingDone;
};
