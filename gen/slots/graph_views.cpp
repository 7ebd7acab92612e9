#include "gen/slots/graph_views.h"

#include <string.h>

#include "api/object/object.h"
#include "gen/slots/graph_kinds.h"
#include "vuz/convertor/host.h"
#include "vuz/graph/array_graph_model.h"
#include "vuz/graph/graph_model.h"
#include "vuz/persist/message.h"
#include "vuz/persist/pack.h"

Color graphCurveColour(uint32_t n)
{
    return Color(n & 2 ? 255 : 0, n & 4 ? 255 : 0, n & 1 ? 255 : 0);
}

namespace {

template <class T>
const T& at(const char* record, const Slot* slot)
{
    return *reinterpret_cast<const T*>(record + slot->offset);
}

uint32_t u32At(const char* record, const Slot* slot)
{
    uint32_t v = 0;
    memcpy(&v, record + slot->offset, 4);
    return v;
}

uint64_t u64At(const char* record, const Slot* slot)
{
    uint64_t v = 0;
    memcpy(&v, record + slot->offset, 8);
    return v;
}

}  // namespace

// ---- GraphSeriesView ----------------------------------------------------------------

GraphSeriesView::GraphSeriesView(SGraph* graph, IObject* object, IGraphModel* model, Variant variant,
                                 IView* inner)
    : graph(graph), object(object), model_(model), variant_(variant), inner_(inner)
{}

GraphSeriesView::~GraphSeriesView()
{}

void* GraphSeriesView::cast(unsigned id)
{
    if (id == CAST_WINDOW && inner_)
        return inner_->cast(id);
    return IView::cast(id);
}

IWindow* GraphSeriesView::createLabel()
{
    return inner_ ? inner_->createLabel() : nullptr;
}

IWindow* GraphSeriesView::createWidget(IWindow* label)
{
    return inner_ ? inner_->createWidget(label) : nullptr;
}

void GraphSeriesView::load()
{
    const char* record = object ? static_cast<const char*>(object->record()) : nullptr;
    if (record && model_) {
        if (variant_ == MODEL) {
            // The model keeps its own copy: the record may be replaced by the next update.
            const vector<unsigned int>& numbers = at<vector<unsigned int>>(record, graph->model);
            vector<int32_t> copy;
            for (unsigned int n : numbers)
                copy.push_back((int32_t)n);
            static_cast<IArrayGraphModel*>(model_.get())->setNumbers(copy);
        } else if (variant_ == LIST) {
            feedList(record);
        } else {
            feedSliding(record);
        }
    }
    if (inner_)
        inner_->load();
}

void GraphSeriesView::feedList(const char* record)
{
    uint32_t x0 = graph->xoffset ? u32At(record, graph->xoffset) : 0;
    for (uint32_t i = 0; i < graph->curves.size(); ++i) {
        const GraphCurve& c = graph->curves[i];
        if (!c.value || !c.time)
            continue;
        const vector<uint64_t>& values = at<vector<uint64_t>>(record, c.value);
        const vector<unsigned int>& times = at<vector<unsigned int>>(record, c.time);
        // Both lengths come from the router: a sample needs its value and its time.
        uint32_t n = values.size() < times.size() ? values.size() : times.size();
        for (uint32_t j = 0; j < n; ++j)
            model_->setValue(i, x0 + times[j], values[j]);
    }
}

void GraphSeriesView::feedSliding(const char* record)
{
    for (uint32_t i = 0; i < graph->curves.size(); ++i) {
        const GraphCurve& c = graph->curves[i];
        if (!c.value)
            continue;
        uint32_t x = c.time ? u32At(record, c.time) : getRouterUptime();
        uint64_t y = c.wide ? u64At(record, c.value) : u32At(record, c.value);
        model_->setValue(i, x, y);
    }
}

void GraphSeriesView::show()
{
    if (inner_)
        inner_->show();
}

void GraphSeriesView::hide()
{
    if (inner_)
        inner_->hide();
}

bool GraphSeriesView::isVisible()
{
    return inner_ ? inner_->isVisible() : false;
}

// ---- mode buttons ---------------------------------------------------------------------

IModeButtons::~IModeButtons()
{}

namespace {

ModeButtonsMaker modeButtonsMaker = nullptr;

// The toolbar keeps the click listener for as long as it lives, which may be longer
// than the view: the view cuts the relay when it goes.
class ClickRelay : public EventListener {
public:
    explicit ClickRelay(ToggleView* view) : view(view) {}
    void onEvent(IEvent*) override
    {
        if (view) {
            Reference<ToggleView> keep(view);  // a listener told of the change may drop the form
            view->next();
        }
    }
    ToggleView* view;
};

}  // namespace

void setModeButtonsMaker(ModeButtonsMaker maker)
{
    modeButtonsMaker = maker;
}

IModeButtons* modeButtonsOf(IViewHost* form)
{
    return modeButtonsMaker && form ? modeButtonsMaker(form) : nullptr;
}

// ---- ToggleView ------------------------------------------------------------------------

ToggleView::ToggleView(uint32_t* mode, const string& label, IModeButtons* buttons)
    : modeIndex(mode), labelText(label), buttons(buttons)
{
    click = new ClickRelay(this);
}

ToggleView::~ToggleView()
{
    static_cast<ClickRelay*>(click.get())->view = nullptr;
}

void* ToggleView::cast(unsigned id)
{
    if (id == CAST_PERSISTENT)
        return static_cast<IPersistent*>(this);
    return IView::cast(id);
}

void ToggleView::addModes(int firstId, const vector<string>& modes)
{
    for (uint32_t i = 0; i < modes.size(); ++i) {
        int id = buttons ? buttons->addButton(firstId ? firstId + (int)i : -1, modes[i], click) : -1;
        ids.push_back(id);
        if (buttons && id != -1)
            buttons->setButtonVisible(id, false);
    }
    showOffered(*modeIndex, true);
}

void ToggleView::showOffered(uint32_t mode, bool visible)
{
    // The shown button offers the mode after the current one. Without modes there is
    // no button to switch.
    uint32_t n = ids.size();
    if (!n || !buttons)
        return;
    int id = ids[(uint32_t)((mode + 1ull) % n)];
    if (id != -1)
        buttons->setButtonVisible(id, visible);
}

void ToggleView::next()
{
    setMode(*modeIndex + 1);
}

void ToggleView::setMode(uint32_t mode)
{
    uint32_t old = *modeIndex;
    if (mode >= ids.size())
        mode = 0;
    showOffered(old, false);
    *modeIndex = mode;
    showOffered(mode, true);
    listeners.notify();
}

void ToggleView::addListener(EventListener* listener)
{
    listeners.add(listener);
}

void ToggleView::removeListener(EventListener* listener)
{
    listeners.remove(listener);
}

namespace {

// The toggle shares the window's record with the window manager, the tabs and the table
// panes. A label equal to one of their keys would overwrite what they keep (a toggle
// named "bounds" moved the window), so such a label is stored under a prefix; so is a
// label that already starts with the prefix, which keeps the two sets of names apart.
// Every other label keeps its plain name, as records saved before rely on.
const char* const kToggleKeyPrefix = "toggle:";
const char* const kWindowRecordKeys[] = {"bounds", "maxz", "type",    "subtype", "tid",    "open",
                                         "wm-id",  "tab",  "sel",     "panes",   "active", "cols",
                                         "order",  "mode", "filters", "dboard",  "name"};

string toggleKey(const string& label)
{
    bool taken = label.find(kToggleKeyPrefix) == 0;
    for (const char* key : kWindowRecordKeys)
        taken = taken || label == string(key);
    if (!taken)
        return label;
    string key(kToggleKeyPrefix);
    key.append(label);
    return key;
}

}  // namespace

void ToggleView::load(IMessage* record)
{
    unsigned saved = 0;
    if (record && unpackData(record->get(toggleKey(labelText)), saved))
        setMode(saved);
}

void ToggleView::save(IMessage* record, unsigned)
{
    if (record)
        record->set(toggleKey(labelText), packData((unsigned)*modeIndex));
}
