#pragma once
// VariantPane: the rows of a form that depend on a selector value, such as a type
// field. Each case has a test of the selector value and views of its own; only the
// views of the first case whose test accepts the value are shown, checked and
// committed. The selector is a view of the form or a 4-byte field of an object.
#include <stdint.h>

#include <vector>

#include "api/object/object.h"
#include "api/objwin/form_rows.h"
#include "foundation/export.h"
#include "foundation/member.h"
#include "vuz/view/view.h"
#include "vuz/view/view_group.h"

class ObjectGrid;
class ViewCondition;

// A case's test of the selector value (null when the selector has none).
typedef bool (*VariantTest)(const uint32_t* value, void* datum);

class RUVELO_EXPORT VariantPane : public IView {
public:
    // Keyed by a view's value; the rows receive the rows of the cases' views.
    VariantPane(IObject* object, IFormRows* rows, IView* selector);
    // Keyed by a 4-byte field of the object's record, followed through its owner.
    VariantPane(IObject* object, IFormRows* rows, IObject* source, const member& field);
    ~VariantPane() override;

    // A variant that fills a tab of its own shows that tab only while a case matches.
    void setInTab(bool inTab) { tab = inTab; }

    virtual void addValueCase(const std::vector<uint32_t>& values);
    virtual void addFunctionCase(VariantTest test, void* datum);
    virtual ObjectGrid* addObjectGrid(const string& title, unsigned columns);
    virtual void addView(IView* view, const string& text);
    virtual void addConditionalView(IView* view, ViewCondition* condition, const string& text);
    virtual IObject* setObject(IObject* object);
    virtual void selectorChanged();

    // IView
    IWindow* createLabel() override { return nullptr; }
    IWindow* createWidget(IWindow*) override { return nullptr; }
    void load() override;
    void commit() override;
    bool update() override;
    bool isModified() override;
    void enable() override {}
    void disable() override {}
    bool isEnabled() override { return true; }
    void show() override {}
    void hide() override {}
    bool isVisible() override { return true; }
    bool isValid() override;
    void errorText(string& caption, string& text) override;
    bool startResolve(EventListener* done) override;
    void cancelResolve() override;

    // The index of the case shown, -1 when none.
    int currentCase() const { return current; }
    uint32_t caseCount() const { return static_cast<uint32_t>(cases.size()); }
    // Makes a grid for this pane's object; the window code installs it.
    typedef ObjectGrid* (*GridMaker)(IObject* object, const string& title, unsigned columns);
    static void setGridMaker(GridMaker maker);

private:
    struct Case {
        std::vector<uint32_t> values;
        VariantTest test;
        void* datum;
        Reference<ViewGroup> group;
        // Groups of other objects whose views belong to this case (setObject).
        std::vector<Reference<ViewGroup>> more;
        std::vector<Reference<IView>> views;
        bool accepts(const uint32_t* value) const;
        std::vector<Reference<ViewGroup>> groups() const;
    };
    void addCase(Case* c);
    const uint32_t* selectorValue();
    void showCase(int index, bool shown);
    void cancelCase(int index);
    void onSelector(IEvent*);

    Reference<IObject> object;
    Reference<IFormRows> rows;
    Reference<IView> selectorView;
    Reference<IObject> source;
    member field;
    Reference<EventListener> listener;
    std::vector<Case*> cases;
    int current;  // -1: no current case
    Reference<ViewGroup> receiving;
    string errorCaption, errorMessage;
    bool tab;
    uint32_t memberValue;
};
