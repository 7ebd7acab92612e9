#include "vuz/view/view.h"

#include "foundation/text_builder.h"
#include "foundation/vector.h"
#include "vuz/view/view_factories.h"

IValue::~IValue()
{}
void* IValue::value()
{
    return nullptr;
}
void IValue::addListener(EventListener*)
{}
void IValue::removeListener(EventListener*)
{}

IView::~IView()
{}

bool IView::update()
{
    if (isModified())
        return true;
    load();
    return false;
}

void IView::fetch()
{}
void IView::show()
{}
void IView::hide()
{}

bool IView::startResolve(EventListener*)
{
    return false;
}

void IView::cancelResolve()
{}

struct ViewListeners::Entries {
    vector<Reference<EventListener>> list;
};

ViewListeners::ViewListeners() : entries(new Entries)
{}

ViewListeners::~ViewListeners()
{
    delete entries;
}

void ViewListeners::add(EventListener* listener)
{
    if (listener)
        entries->list.push_back(Reference<EventListener>(listener));
}

void ViewListeners::remove(EventListener* listener)
{
    vector<Reference<EventListener>>& l = entries->list;
    for (Reference<EventListener>* i = l.begin(); i != l.end(); ++i) {
        if (i->get() == listener) {
            l.erase(i, i + 1);
            return;
        }
    }
}

uint32_t ViewListeners::count() const
{
    return entries->list.size();
}

EventListener* ViewListeners::at(uint32_t i) const
{
    return entries->list.begin()[i].get();
}

namespace {
class ViewChangeEvent : public IEvent {};
}  // namespace

void ViewListeners::notify()
{
    if (entries->list.size() == 0)
        return;
    // A copy: a listener may remove itself or others while the event goes round.
    vector<Reference<EventListener>> copy(entries->list);
    Reference<IEvent> event(new ViewChangeEvent);
    for (Reference<EventListener>* i = copy.begin(); i != copy.end(); ++i)
        (*i)->onEvent(event);
}

string viewErrorCaption(const string& name)
{
    string s("Wrong ");
    s += name;
    return s;
}

string viewErrorText(const string& name, const string& expected)
{
    string s("Error in ");
    s += name;
    s += " - ";
    s += expected;
    s += " expected!";
    return s;
}

string qrPictureText(string const& picture)
{
    // U+2588 FULL BLOCK in UTF-8, twice per light cell.
    // A picture is a thousand cells and more, each growing the text by up to six
    // bytes: built in the text builder, not by a string that moves every 8 bytes.
    static const char kBlocks[] = "\xE2\x96\x88\xE2\x96\x88";
    TextBuilder out;
    for (uint32_t i = 0; i < picture.length(); ++i) {
        char c = picture[i];
        if (c == ' ')
            out.append(kBlocks, sizeof kBlocks - 1);
        else if (c == '#')
            out.append("  ", 2);
        else
            out.append(c);
    }
    return out.take();
}
