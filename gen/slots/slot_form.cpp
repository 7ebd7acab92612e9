// The form side every kind shares: which skin entry a slot's view follows, whether it
// is shown and editable, its label, and the default rows of plain and field slots.
// Kinds choose their own views in their family's file.
#include <string.h>

#include "api/message/debug.h"
#include "api/object/object.h"
#include "api/objwin/view_host.h"
#include "gen/skin.h"
#include "gen/slots/enum_seam.h"
#include "gen/slots/slot.h"
#include "vuz/convertor/composite.h"
#include "vuz/convertor/convertor.h"
#include "vuz/persist/persistent.h"
#include "vuz/view/view.h"
#include "vuz/view/view_factories.h"

Skin* Slot::skinEntry(Skin* skin) const
{
    return skin ? skin->find(name ? name : "") : getDefaultSkin();
}

bool Slot::shownBy(const Skin* entry, bool checkNonpublic) const
{
    if (checkNonpublic && hasFlag(FLAG_NONPUBLIC))
        return false;
    if (entry && entry->hidden)
        return false;
    return !hasFlag(FLAG_HIDEBYDEFAULT) || (entry && entry->show);
}

bool Slot::viewReadOnly(const Skin* entry, bool formReadOnly)
{
    return isReadOnly() || formReadOnly || (entry && entry->ro);
}

string Slot::viewLabel(const Skin* entry) const
{
    if (entry && entry->name.length())
        return entry->name;
    return titleText();
}

void* Slot::valueIn(IObject* object) const
{
    if (!object)
        return nullptr;
    char* record = static_cast<char*>(object->record());
    return record ? record + offset : nullptr;
}

IView* Slot::createView(Skin*, IObject*, bool)
{
    return nullptr;
}

IView* Slot::createRegisteredView(Skin* skin, IViewHost*, IObject* object, bool readOnly, Views& views)
{
    Reference<IView> view(createView(skin, object, readOnly));
    if (!view)
        return nullptr;
    if (name && name[0] == '!')
        enableDebugFor(view.get());
    views.add(this, view.get());
    // The list holds it from here; a view the list could not take (an index outside
    // it) goes with this reference, so nothing is returned for it.
    return views.at(index) == view.get() ? view.get() : nullptr;
}

void Slot::addToForm(Skin* skin, IViewHost* form, IObject* object, bool readOnly, Views& views)
{
    IView* view = createRegisteredView(skin, form, object, readOnly, views);
    if (!view || !form)
        return;
    form->addView(string(orEmpty(name)), view, string(orEmpty(postfix)));
}

void ATextSlot::addToForm(Skin* skin, IViewHost* form, IObject* object, bool readOnly, Views& views)
{
    IView* view = createRegisteredView(skin, form, object, readOnly, views);
    if (!view || !form)
        return;
    form->addView(string(orEmpty(name)), view, formPostfix(readOnly));
    // Views with state of their own (a list's column widths) are saved with the window.
    if (IPersistent* p = castTo<IPersistent>(view, CAST_PERSISTENT))
        form->addPersistentChild(p);
}

IView* ATextSlot::createView(Skin* skin, IObject* object, bool readOnly)
{
    Skin* entry = skinEntry(skin);
    if (!shownBy(entry, true))
        return nullptr;
    return genericTextView(entry, object, viewReadOnly(entry, readOnly));
}

IView* ATextSlot::genericTextView(const Skin* entry, IObject* object, bool readOnly)
{
    IConvertor* c = convertor();
    if (!c)
        return nullptr;
    void* value = valueIn(object);
    string label = viewLabel(entry);
    uint32_t w = (uint32_t)textWidth();
    if (readOnly) {
        Reference<IConvertor> shown(c);
        if (postfix && *postfix) {
            string text(" ");
            text += postfix;
            shown = postfixConvertor(c, text);
            w += (uint32_t)strlen(postfix);
        }
        if (optional)
            return unsetDisplayView(label, value, shown.get(), w);
        return widgetView(label, value, shown.get(), w, 0, false);
    }
    IEnum* e = values ? values->get() : nullptr;
    IView* inner = e ? comboView(label, static_cast<string*>(value), c, e, sorted, w, false)
                     : textView(label, value, c, w, 1);
    return withDefault(entry, object, inner);
}

IView* ATextSlot::withDefault(const Skin* entry, IObject* object, IView* inner)
{
    if (!inner || !optional)
        return inner;
    return defaultValueView(viewLabel(entry), valueIn(object), convertor(), inner);
}
