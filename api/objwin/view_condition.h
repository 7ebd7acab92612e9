#pragma once
// ViewCondition: the rule that shows or enables some views of a form according to the
// values of others. Each term is a view and a predicate over its value; the condition
// holds when every term holds (a disabled term view never holds; a view without a
// value does). An alternative condition is a second set of terms, either of which
// suffices. Its targets are shown and hidden (hide mode) or enabled and disabled
// whenever the outcome changes, as the user types.
#include <stdint.h>

#include <vector>

#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/listener.h"
#include "gen/type/predicate_seam.h"
#include "vuz/view/view.h"

// What a condition asks of its form when targets were shown or hidden.
class RUVELO_EXPORT IFormLayout : public virtual IBase {
public:
    ~IFormLayout() override;
    virtual void relayoutForm() = 0;
};

class RUVELO_EXPORT ViewCondition : public virtual IBase {
public:
    // The layout is not held: the form keeps its conditions and outlives them.
    ViewCondition(bool hide, IFormLayout* layout);
    ~ViewCondition() override;
    ViewCondition(const ViewCondition&) = delete;
    ViewCondition& operator=(const ViewCondition&) = delete;

    // The predicate stays its giver's (predicates are owned by what read them).
    virtual void addTerm(IView* view, Predicate* predicate);
    // The alternative set of terms: made on the first call, the same one afterwards.
    virtual ViewCondition* alternative();
    virtual void addTarget(IView* view);

    // Evaluates from the root condition and applies a changed outcome.
    void evaluate();
    bool state() const { return current; }
    // Drops the value listeners and views (the form does this as it goes).
    void detach();

private:
    bool termsHold();
    void onValueChanged(IEvent*);
    void apply(IView* target, bool on);

    struct Term {
        Reference<IView> view;
        Predicate* predicate;
    };
    std::vector<Term> terms;
    std::vector<Reference<IView>> targets;
    bool current;
    bool hide;
    ViewCondition* parent;  // the condition whose alternative this is; not held
    Reference<ViewCondition> alt;
    IFormLayout* layout;
    Reference<EventListener> listener;
};
