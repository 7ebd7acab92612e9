/*
 * Turns targets on or off from the values of other views. Adding a term subscribes to its view,
 * and each event from it evaluates the whole rule from the root, since an alternative keeps its
 * own terms and targets but leaves the outcome to its parent. Targets are touched only when that
 * outcome changes, or when they are added while it is false.
 */
#include "api/objwin/view_condition.h"

IFormLayout::~IFormLayout()
{}

ViewCondition::ViewCondition(bool hide, IFormLayout* layout)
    : current(true), hide(hide), parent(nullptr), layout(layout)
{
    listener = createListener(this, &ViewCondition::onValueChanged);
}

ViewCondition::~ViewCondition()
{
    detach();
}

void ViewCondition::detach()
{
    for (Term& t : terms)
        if (t.view)
            t.view->removeListener(listener);
    terms.clear();
    targets.clear();
    if (alt)
        alt->detach();
    alt = nullptr;
}

void ViewCondition::addTerm(IView* view, Predicate* predicate)
{
    if (!view)
        return;
    terms.push_back(Term{view, predicate});
    view->addListener(listener);
    evaluate();
}

ViewCondition* ViewCondition::alternative()
{
    if (!alt) {
        alt = new ViewCondition(hide, layout);
        alt->parent = this;
    }
    return alt;
}

void ViewCondition::addTarget(IView* view)
{
    if (!view)
        return;
    targets.push_back(view);
    // The outcome is known already: a target that arrives while it is false starts off.
    ViewCondition* root = this;
    while (root->parent)
        root = root->parent;
    if (!root->current)
        apply(view, false);
}

bool ViewCondition::termsHold()
{
    // With no terms this is true, so an alternative without terms makes the whole condition hold.
    for (Term& t : terms) {
        if (!t.view->isEnabled())
            return false;
        void* value = t.view->value();
        if (value && t.predicate && !t.predicate->evaluate(value))
            return false;
    }
    return true;
}

void ViewCondition::apply(IView* target, bool on)
{
    if (hide)
        on ? target->show() : target->hide();
    else
        on ? target->enable() : target->disable();
}

void ViewCondition::evaluate()
{
    ViewCondition* root = this;
    while (root->parent)
        root = root->parent;
    if (root != this) {
        root->evaluate();
        return;
    }
    Reference<ViewCondition> self(this);
    bool holds = termsHold() || (alt && alt->termsHold());
    if (holds == current)
        return;
    // Set before the targets change, so an evaluation set off by one of them compares with the new
    // outcome.
    current = holds;
    // Targets of the alternative belong to the same outcome.
    std::vector<Reference<IView>> all(targets);
    if (alt)
        all.insert(all.end(), alt->targets.begin(), alt->targets.end());
    for (Reference<IView>& t : all)
        apply(t, holds);
    // One relayout after all targets have switched; enabling and disabling does not ask for one.
    if (hide && layout)
        layout->relayoutForm();
}

void ViewCondition::onValueChanged(IEvent*)
{
    evaluate();
}
