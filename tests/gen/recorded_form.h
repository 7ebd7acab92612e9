/*
 * Stands in for a real form by implementing both the view host and the form layout. Layout calls
 * append text to one list in call order, so a test can compare the joined result as a whole. Views
 * and conditions are also kept by reference, which lets a test use them after the filling code has
 * returned. Calls that would hand back a pane, grid or group return null, so callers must cope
 * with having nothing to fill. Questions about editing get fixed answers.
 */
#pragma once
// A form that writes down what a type or slot puts into it, one line per operation,
// with each view described by the host build's stand-in views (describeView). The
// descriptor engine's form tests compare these lines; under Windows the views are real
// and describe as "?".
#include <stdio.h>

#include <string>
#include <vector>

#include "api/objwin/view_condition.h"
#include "api/objwin/view_host.h"
#include "vuz/view/view.h"
#ifndef _WIN32
#include "vuz/view/recorded/recorded_view.h"
#endif

class RecordedForm : public IViewHost, public IFormLayout {
public:
    ~RecordedForm() override
    {
        // Each condition was built with a pointer to this form and is reference counted, so it may
        // outlive the form. It is detached while the form still exists.
        for (ViewCondition* c : conditions)
            c->detach();
    }

    std::vector<std::string> lines;
    // Shared by addView and registerView, so an index here counts both kinds of call. Null views
    // are stored too.
    std::vector<Reference<IView>> views;
    std::vector<Reference<ViewCondition>> conditions;
    // A plain pointer that holds no reference; setObject swaps it.
    IObject* current = nullptr;

    static std::string text(IView* v)
    {
#ifndef _WIN32
        return std::string(describeView(v).c_str());
#else
        return v ? "?" : "none";
#endif
    }
    // Every line, one per row of the joined text.
    std::string all() const
    {
        std::string out;
        for (const std::string& l : lines)
            out += l + "\n";
        // Each line ends with a newline, the last one included; a form with no calls gives an
        // empty string.
        return out;
    }

    void relayoutForm() override {}
    void setMargins(const Insets&) override {}
    void addView(const string& name, IView* view, const string& postfix) override
    {
        views.push_back(view);
        std::string l = "row " + std::string(name.c_str()) + ": " + text(view);
        // The separator appears only with a postfix: a view described as "?" under the name a with
        // postfix ms gives "row a: ? | ms".
        if (postfix.length())
            l += " | " + std::string(postfix.c_str());
        lines.push_back(l);
    }
    void addConditionalView(IView* view, ViewCondition* condition, const string& postfix) override
    {
        // Recorded as a row with an empty name. The condition leaves no trace in that line, only
        // in its own list of targets.
        addView(string(), view, postfix);
        if (condition && view)
            condition->addTarget(view);
    }
    void registerView(const string& name, IView* view) override
    {
        views.push_back(view);
        lines.push_back("register " + std::string(name.c_str()) + ": " + text(view));
    }
    void addWindow(IWindow*) override { lines.push_back("window"); }
    void addPersistentChild(IPersistent*) override { lines.push_back("persistent"); }
    void setToolbar(IWindow*) override { lines.push_back("toolbar"); }
    IView* findView(IObject*, const string&) override { return nullptr; }
    ViewCondition* createCondition(bool hide) override
    {
        // The list takes its reference before the raw pointer is returned, so the caller need not
        // keep one.
        conditions.push_back(new ViewCondition(hide, this));
        lines.push_back(hide ? "condition hide" : "condition");
        return conditions.back().get();
    }
    IObject* setObject(IObject* object) override
    {
        IObject* previous = current;
        current = object;
        lines.push_back("object");
        // The caller can pass the previous object back to restore it, and that call records
        // another "object" line.
        return previous;
    }
    IObject* attachHolder(IObject* object, const uint32_t*, uint32_t) override
    {
        lines.push_back("holder");
        // Attaching a holder therefore leaves two lines, "holder" and then "object". The keys are
        // not recorded.
        return setObject(object);
    }
    bool isEdited() override { return false; }
    void loadAll() override {}
    void updateAll() override {}
    bool validateAndCommit(bool) override { return true; }
    bool setPendingListener(EventListener*) override { return false; }
    void resetAll() override {}
    void addTab(const string& name, IWindow*) override { lines.push_back("tab " + std::string(name.c_str())); }
    void addSection(const string& title, unsigned flags) override
    {
        // Only whether flags are set is written, not their value.
        lines.push_back("section " + std::string(title.c_str()) + (flags ? " flags" : ""));
    }
    void continueSection(const string& name) override
    {
        lines.push_back("continue " + std::string(name.c_str()));
    }
    void selectTab(int) override {}
    void nextGridCell() override { lines.push_back("cell"); }
    VariantPane* addVariant(IView* selector) override
    {
        lines.push_back("variant " + text(selector));
        return nullptr;
    }
    VariantPane* addMemberVariant(IObject*, const member&) override
    {
        lines.push_back("member variant");
        return nullptr;
    }
    VariantPane* addVariantTab(const string& name, IView* selector) override
    {
        lines.push_back("variant tab " + std::string(name.c_str()) + " " + text(selector));
        return nullptr;
    }
    VariantPane* addMemberVariantTab(const string& name, IObject*, const member&) override
    {
        lines.push_back("member variant tab " + std::string(name.c_str()));
        return nullptr;
    }
    ObjectGrid* addObjectGrid(const string& name, unsigned columns) override
    {
        // Ten digits and the terminator are enough for a 32-bit count.
        char n[16];
        snprintf(n, sizeof n, "%u", columns);
        lines.push_back("grid " + std::string(name.c_str()) + " " + n);
        return nullptr;
    }
    CollapsibleGroup* addCollapsibleGroup(const string& title, bool*) override
    {
        lines.push_back("group " + std::string(title.c_str()));
        return nullptr;
    }
    void setDelegate(IViewHost*) override {}
};
