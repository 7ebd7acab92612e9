#pragma once
// CollapsibleGroup: an optional titled block of rows under a header the user opens
// and closes. It opens by itself on load when its values are set (or as a kept flag
// says), and a group that is closed when the form is committed puts its values back
// to their defaults: closed means "not used".
#include <stdint.h>

#include <vector>

#include "api/objwin/form_rows.h"
#include "foundation/export.h"
#include "vuz/convertor/convertor.h"
#include "vuz/view/view.h"
#include "vuz/view/view_group.h"

class ViewCondition;

class RUVELO_EXPORT CollapsibleGroup : public IView {
public:
    // Without a header the group counts as open (its views are never shown). The
    // form's group takes the views (it is not held: it holds the group).
    CollapsibleGroup(ViewGroup* formGroup, IFormRows* rows, IGroupHeader* header, bool* expanded);
    ~CollapsibleGroup() override;

    virtual void addView(IView* view, const string& text);
    // The value with its convertor, edited as an address with a default; the text
    // names it.
    virtual void addDefaultView(uint32_t* value, IConvertor* convertor, const string& text);
    virtual void addConditionalView(IView* view, ViewCondition* condition, const string& text);
    virtual void addDefaultConditionalView(uint32_t* value, IConvertor* convertor, ViewCondition* condition,
                                           const string& text);
    virtual void addValue(IConvertor* convertor, void* value);
    virtual void setHeaderEnabled(bool enabled);

    // A click on the header.
    void headerClicked();
    void onHeaderClick(IEvent*) { headerClicked(); }
    bool isExpanded() const { return expanded; }

    // IView
    IWindow* createLabel() override { return nullptr; }
    IWindow* createWidget(IWindow*) override { return nullptr; }
    void load() override;
    void commit() override;
    bool update() override;
    bool isModified() override { return userToggled; }
    void enable() override {}
    void disable() override {}
    bool isEnabled() override { return true; }
    void show() override {}
    void hide() override {}
    bool isVisible() override { return true; }
    bool isValid() override { return true; }
    void errorText(string&, string&) override {}

    // How a default-value view is made (the window code installs the real one).
    typedef IView* (*DefaultViewMaker)(const string& name, uint32_t* value, IConvertor* convertor);
    static void setDefaultViewMaker(DefaultViewMaker maker);

private:
    void toggle();
    bool shouldOpen();

    struct Pair {
        Reference<IConvertor> convertor;
        void* value;
    };
    ViewGroup* formGroup;  // not held: it holds this group
    Reference<IFormRows> rows;
    Reference<IGroupHeader> header;
    bool* expandedFlag;
    std::vector<Reference<IView>> presenceViews;
    std::vector<Pair> values;
    std::vector<Reference<IView>> views;
    bool expanded;
    bool userToggled;
};
