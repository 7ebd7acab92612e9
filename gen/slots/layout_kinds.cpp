/*
 * Serves tabs, grid cells, separators, labels and button gaps with one slot class whose kind
 * decides what it adds to a form. Realizing a tab or grid cell notes the form layout on the type;
 * on the form a tab opens a section, continues one or adds a header row. A tab also moves the
 * skin's scope for the slots that follow, so the slots must be added in descriptor order.
 */
#include "gen/slots/layout_kinds.h"

#include "gen/holders/js_node.h"
#include "gen/slots/slot_master.h"
#include "api/objwin/view_host.h"
#include "gen/skin.h"
#include "gen/slots/action_shell.h"
#include "gen/type/ctype.h"
#include "vuz/view/view.h"
#include "vuz/view/view_factories.h"

SLayout::SLayout(Kind k) : kind(k), isInline(false), combine(false), priority(0), gapId(-1)
{}

bool SLayout::realize(SlotMaster* master)
{
    CType* type = master->type();
    // The later slot decides: a tab followed by a grid cell ends at 2, the reverse order at 1.
    // Inline tabs change nothing, and a grid cell never lowers a higher value.
    if (kind == TAB && !isInline)
        type->formLayout = 1;
    else if (kind == GRIDCELL && type->formLayout < 2)
        type->formLayout = 2;
    return true;
}

bool SLayout::isHiddenFromLookup()
{
    return kind == TAB || kind == GRIDCELL;
}

bool SLayout::isLayoutSlot()
{
    return true;
}

const char* SLayout::kindName() const
{
    // Indexed by kind, so the order must match the Kind enumeration.
    static const char* const names[] = {"tab", "gridcell", "separator", "label", "buttonsep"};
    return names[kind];
}

IView* SLayout::createView(Skin* skin, IObject*, bool)
{
    if (kind == LABEL) {
        Skin* entry = skinEntry(skin);
        if (!shownBy(entry, true))
            return nullptr;
        return labelView(string(orEmpty(name)));
    }
    if (kind == SEPARATOR)
        return separatorView();
    return nullptr;
}

void SLayout::addToForm(Skin* skin, IViewHost* form, IObject* object, bool readOnly, Views& views)
{
    if (kind == BUTTONSEP) {
        addGap(form);
        return;
    }
    if (kind != TAB) {
        Slot::addToForm(skin, form, object, readOnly, views);
        return;
    }
    if (!form)
        return;
    Skin* entry = skinEntry(skin);
    string caption = entry && entry->tab.length() ? entry->tab : string(orEmpty(name));
    if (isInline) {
        Reference<IView> header(tabHeaderView(caption));
        views.add(this, header.get());
        // The header goes into the form only if views really holds this one at the slot's index
        // after the add.
        if (views.at(index) == header.get())
            form->addView(string(orEmpty(name)), header.get(), string());
    } else if (combine) {
        form->continueSection(caption);
    } else {
        // A form with a tab control gives the page a view, so that a condition on the
        // tab shows and hides the whole page.
        ITabbedPane* tabs = static_cast<ITabbedPane*>(form->cast(CAST_TABBED_PANE));
        // The pages are noted before addSection, so that comparing afterwards can tell which page
        // is the new one.
        vector<IWindow*> before = tabs ? tabPages(tabs) : vector<IWindow*>();
        form->addSection(caption, (unsigned)priority);
        Reference<IView> page(tabs ? tabPageView(tabs, before) : nullptr);
        if (page) {
            views.add(this, page.get());
            if (views.at(index) == page.get())
                form->addView(string(orEmpty(name)), page.get(), string());
        }
    }
    // The slots after the tab look their entries up inside the tab's entry.
    if (skin) {
        // The previous tab's scope is left first, so scopes do not nest; after a tab without a
        // name, lookups stay outside any tab.
        skin->leaveScope();
        if (name)
            skin->enterScope(name);
    }
}

void SLayout::addGap(IViewHost* form)
{
    IActionBars* bars = actionBars();
    IBase* bar = bars && form ? bars->barOf(form) : nullptr;
    if (!bar) {
        descriptorAssert("gen/slots", 9282);
        return;
    }
    // Keeps the bar referenced until the separator has been added.
    Reference<IBase> hold(bar);
    bars->addSeparator(bar, gapId);
}

namespace {

// Keys that are absent read as false or 0, and as -1 for the gap's id; the other kinds need only
// the common setup.
Slot* make(SLayout::Kind kind, const JSNode* node)
{
    SLayout* s = new SLayout(kind);
    s->setup(node);
    if (kind == SLayout::TAB) {
        const JSNode* in = node->find("inline");
        s->isInline = in && in->intValue(0) != 0;
        const JSNode* c = node->find("combine");
        s->combine = c && c->intValue(0) != 0;
        const JSNode* p = node->find("priority");
        s->priority = p ? p->intValue(0) : 0;
    } else if (kind == SLayout::BUTTONSEP) {
        const JSNode* id = node->find("id");
        s->gapId = id ? (int32_t)id->intValue(-1) : -1;
    }
    return s;
}

}  // namespace

Slot* makeTabSlot(const JSNode* node)
{
    return make(SLayout::TAB, node);
}

Slot* makeGridCellSlot(const JSNode* node)
{
    return make(SLayout::GRIDCELL, node);
}

Slot* makeSeparatorSlot(const JSNode* node)
{
    return make(SLayout::SEPARATOR, node);
}

Slot* makeLabelSlot(const JSNode* node)
{
    return make(SLayout::LABEL, node);
}

Slot* makeButtonSepSlot(const JSNode* node)
{
    return make(SLayout::BUTTONSEP, node);
}
