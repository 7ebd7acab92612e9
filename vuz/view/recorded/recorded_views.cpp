/*
 * Supplies the view factories in a form that records how they were called, so the layout a caller
 * asked for can be read back as text. A factory call becomes a RecordedView that holds a factory
 * tag, a name, a value pointer and a growing argument text, usually built by make() and then
 * filled through arg() and addInner(). describeView() walks that tree and prints it on one line,
 * so the order of the arg() and addInner() calls is the order of the output. The toolbar and the
 * graph box use subclasses because they need behaviour of their own, while the row and tab
 * functions give fixed answers.
 */
#include "vuz/view/recorded/recorded_view.h"

#include <stdio.h>

#include "foundation/enum.h"
#include "foundation/member.h"
#include "vuz/convertor/convertor.h"
#include "vuz/view/multi_view.h"
#include "vuz/view/view_factories.h"

RecordedView::RecordedView(const char* factory, const string& name, void* value)
    : factory(factory), name(name), valuePointer(value)
{
}

RecordedView::~RecordedView()
{
    // Gives back the references addInner() took. Null entries are possible, since addInner()
    // stores them to keep positions.
    for (IView* v : inner)
        if (v)
            v->release();
}

// Appends one " key=number" piece, so arg("width", 15) adds " width=15". Flags come through here
// too and read as 1 or 0. Of the 64 bytes, a number needs up to 20, and the space, the equals sign
// and the terminator 3 more, which leaves 41 for the key; snprintf cuts off what goes beyond.
void RecordedView::arg(const char* key, int64_t value)
{
    char text[64];
    snprintf(text, sizeof(text), " %s=%lld", key, (long long)value);
    args += text;
}

// The text goes in as it is, without quotes, so an empty separator shows as "sep=" with nothing
// after it.
void RecordedView::arg(const char* key, const string& value)
{
    args += " ";
    args += key;
    args += "=";
    args += value;
}

void RecordedView::setConvertor(IConvertor* c)
{
    convertor = c;
}

void RecordedView::setEnum(IEnum* e)
{
    enumeration = e;
}

void RecordedView::addInner(IView* v)
{
    // The view keeps its own reference until its destructor runs. A null is stored too, so that
    // the second part of a pair stays second when the first is missing.
    if (v)
        v->retain();
    inner.push_back(v);
}

// The result is null both for a null view and for a view of another class; describeView() depends
// on that.
RecordedView* recordedView(IView* view)
{
    return dynamic_cast<RecordedView*>(view);
}

// Recurses through the inner views. The argument text already starts with a space, so it follows
// the closing parenthesis directly. For example, pairView("P", labelView("A"), nullptr, "-") reads
// "pairView(P) sep=- [labelView(A), none]". A view that is not a recorded one reads "?".
string describeView(IView* view)
{
    RecordedView* r = recordedView(view);
    if (!r)
        return string(view ? "?" : "none");
    string text(r->factory);
    text += "(";
    text += r->name;
    text += ")";
    text += r->args;
    if (r->inner.size()) {
        text += " [";
        for (uint32_t i = 0; i < r->inner.size(); ++i) {
            if (i)
                text += ", ";
            text += describeView(r->inner[i]);
        }
        text += "]";
    }
    return text;
}

namespace {

// The common path of the factories that need no subclass. It returns the concrete type so that the
// caller can go on with arg() and addInner() before handing the view out as an IView.
RecordedView* make(const char* factory, const string& name, void* value, IConvertor* convertor = nullptr,
                   IEnum* enumeration = nullptr)
{
    RecordedView* v = new RecordedView(factory, name, value);
    v->setConvertor(convertor);
    v->setEnum(enumeration);
    return v;
}

}  // namespace

IView* checkBoxView(string const& name, bool* value)
{
    return make("checkBoxView", name, value);
}

IView* readOnlyCheckBoxView(string const& name, bool* value)
{
    return make("readOnlyCheckBoxView", name, value);
}

IView* notView(bool* flag, IView* inner)
{
    // Shares its tag with the overload below. The two differ in the description by the empty name
    // and the bracketed inner view here.
    RecordedView* v = make("notView", string(), flag);
    v->addInner(inner);
    return v;
}

IView* notView(string const& name, bool* flag)
{
    return make("notView", name, flag);
}

IView* pairView(string const& name, IView* a, IView* b, string const& separator)
{
    RecordedView* v = make("pairView", name, nullptr);
    v->arg("sep", separator);
    v->addInner(a);
    v->addInner(b);
    return v;
}

IView* pairView(string const& name, IView* a, IView* b, string const& separator, bool noStretch)
{
    // The tag differs from that of the overload without noStretch, so the description tells which
    // of the two was called.
    RecordedView* v = make("flowPairView", name, nullptr);
    v->arg("sep", separator);
    v->arg("noStretch", noStretch);
    v->addInner(a);
    v->addInner(b);
    return v;
}

IView* enumView(string const& name, uint32_t* value, IEnum* enumeration, bool sortByName, bool noFallback)
{
    RecordedView* v = make("enumView", name, value, nullptr, enumeration);
    v->arg("sortByName", sortByName);
    v->arg("noFallback", noFallback);
    return v;
}

IView* radioView(string const& name, uint32_t* value, IEnum* enumeration, bool framed)
{
    RecordedView* v = make("radioView", name, value, nullptr, enumeration);
    v->arg("framed", framed);
    return v;
}

IView* smallSetView(string const& name, NumberPair* value, IEnum* enumeration, bool, uint32_t columns,
                    bool alignFirstRow)
{
    // The unnamed bool is not recorded: two calls that differ in nothing else read the same.
    RecordedView* v = make("smallSetView", name, value, nullptr, enumeration);
    v->arg("columns", columns);
    v->arg("align", alignFirstRow);
    return v;
}

IView* comboView(string const& name, string* value, IConvertor* convertor, IEnum* enumeration, bool sortByName,
                 uint32_t width, bool followEnum)
{
    // The two comboView overloads differ in the type of the value, which the description cannot
    // show, so the tag carries it: text here, number in the next one.
    RecordedView* v = make("textComboView", name, value, convertor, enumeration);
    v->arg("sortByName", sortByName);
    v->arg("width", width);
    v->arg("follow", followEnum);
    return v;
}

IView* comboView(string const& name, uint32_t* value, IConvertor* convertor, IEnum* enumeration, bool sortByName,
                 uint32_t width, bool followEnum)
{
    RecordedView* v = make("numberComboView", name, value, convertor, enumeration);
    v->arg("sortByName", sortByName);
    v->arg("width", width);
    v->arg("follow", followEnum);
    return v;
}

IView* linkView(string const& name, uint32_t* value, IEnum* enumeration)
{
    return make("linkView", name, value, nullptr, enumeration);
}

IView* defaultValueView(unsigned char* presence, string const& name, IView* inner, string const& extraText,
                        IConvertor* presenceConvertor)
{
    // The value pointer recorded here is the presence byte, not the value the inner view edits.
    // The three defaultValueView overloads have a tag each to keep them apart.
    RecordedView* v = make("presenceDefaultView", name, presence, presenceConvertor);
    v->arg("extra", extraText);
    v->addInner(inner);
    return v;
}

IView* defaultValueView(string const& name, void* value, IConvertor* convertor, IView* inner)
{
    RecordedView* v = make("defaultValueView", name, value, convertor);
    v->addInner(inner);
    return v;
}

IView* defaultValueView(string const& name, uint32_t* value, IConvertor* convertor)
{
    return make("ipDefaultValueView", name, value, convertor);
}

IView* widgetView(string const& name, void* value, IConvertor* convertor, unsigned int width, unsigned int lines,
                  bool flag)
{
    RecordedView* v = make("widgetView", name, value, convertor);
    v->arg("width", width);
    v->arg("lines", lines);
    v->arg("flag", flag);
    return v;
}

IView* unsetDisplayView(string const& name, void* value, IConvertor* convertor, unsigned int width)
{
    RecordedView* v = make("unsetDisplayView", name, value, convertor);
    v->arg("width", width);
    return v;
}

IView* statusDisplayView(string const& name, unsigned char* status, void* value, IConvertor* convertor)
{
    RecordedView* v = make("statusDisplayView", name, value, convertor);
    // Records whether a status byte was supplied, not what it holds, and does so once, at
    // creation.
    v->arg("status", status ? 1 : 0);
    return v;
}

IView* historyDisplayView(string const& name, uint32_t* value, IConvertor* convertor, bool unsetFlag,
                          int widthChars, int bias, int fullScale, vector<int> const& thresholds,
                          vector<string> const&, vector<Color> const&)
{
    RecordedView* v = make("historyDisplayView", name, value, convertor);
    v->arg("unset", unsetFlag);
    v->arg("width", widthChars);
    v->arg("bias", bias);
    v->arg("max", fullScale);
    // Of the thresholds just their number is kept, so three of them give "levels=3"; the texts and
    // colours are left out.
    v->arg("levels", (int64_t)thresholds.size());
    return v;
}

IView* ipAddressView(string const& name, uint32_t* value, IConvertor* convertor)
{
    return make("ipAddressView", name, value, convertor);
}

unsigned pendingHostLookups()
{
    return 0;
}

IView* multiView(string const& name, void* value, IArrayAccessor*, IListRowSource*, int32_t minimum,
                 int32_t maximum, bool autoHide, unsigned char* presence, IConvertor* presenceConvertor)
{
    // The convertor slot holds the presence convertor here, and the accessor and row source are
    // dropped.
    RecordedView* v = make("multiView", name, value, presenceConvertor);
    v->arg("min", minimum);
    v->arg("max", maximum);
    v->arg("autoHide", autoHide);
    v->arg("presence", presence ? 1 : 0);
    return v;
}

int32_t multiViewRowCount(IView*)
{
    // Differs from 0, the count of an empty list, and is the same whatever view is passed or rows
    // are added.
    return -1;
}

IView* multiViewRow(IView*, uint32_t)
{
    return nullptr;
}

void multiViewAddRow(IView*, uint32_t)
{
}

void multiViewRemoveRow(IView*, uint32_t)
{
}

IView* textView(string const& name, void* value, IConvertor* convertor, unsigned int width, unsigned int lines)
{
    RecordedView* v = make("textView", name, value, convertor);
    v->arg("width", width);
    v->arg("lines", lines);
    return v;
}

IView* liveTextView(string const& name, void* value, IConvertor* convertor, unsigned int width)
{
    RecordedView* v = make("liveTextView", name, value, convertor);
    v->arg("width", width);
    return v;
}

IView* maskedTextView(string const& name, string* value)
{
    return make("maskedTextView", name, value);
}

IView* secretTextView(string const& name, string* value, IConvertor* convertor, bool readOnly, IValue* hide)
{
    RecordedView* v = make("secretTextView", name, value, convertor);
    v->arg("ro", readOnly);
    // Notes just that a hide value was given. No listener is put on it, so later changes of it
    // leave the record as it is.
    v->arg("hideSource", hide ? 1 : 0);
    return v;
}

IView* hideSecretView(string const& name, string* value, IConvertor* convertor)
{
    return make("hideSecretView", name, value, convertor);
}

IView* framedTextView(string const& name, string* value, bool editable)
{
    RecordedView* v = make("framedTextView", name, value);
    v->arg("editable", editable);
    return v;
}

IView* qrView(string const& name, string* value, IConvertor* convertor, unsigned int lines)
{
    RecordedView* v = make("qrView", name, value, convertor);
    v->arg("lines", lines);
    return v;
}

IView* labelView(string const& text)
{
    // The text takes the place of the name, so labelView("Port") reads "labelView(Port)".
    return make("labelView", text, nullptr);
}

IView* separatorView()
{
    return make("separatorView", string(), nullptr);
}

IView* tabHeaderView(string const& caption)
{
    return make("tabHeaderView", caption, nullptr);
}

namespace {

// The bar's stand-in is the view itself: whoever puts buttons on "the bar" of a holder
// (a test's recorder) sees which bar they went to.
class RecordedToolbar : public RecordedView {
public:
    RecordedToolbar() : RecordedView("toolbarView", string(), nullptr) {}
    void* cast(unsigned id) override
    {
        // The pointer is converted to IBase before it turns into void*, because a void* can no
        // longer be adjusted to the position of a base class. Other ids go to the base class.
        return id == CAST_TOOLBAR ? static_cast<IBase*>(this) : RecordedView::cast(id);
    }
};

}  // namespace

IView* toolbarView()
{
    return new RecordedToolbar();
}

// The host has no tab controls: no page is ever added.
vector<IWindow*> tabPages(ITabbedPane*)
{
    return vector<IWindow*>();
}

IView* tabPageView(ITabbedPane*, vector<IWindow*> const&)
{
    // The answer is null even if the caller passes pages, so it has to be tested before use.
    return nullptr;
}

IView* emptyView(void* value)
{
    return make("emptyView", string(), value);
}

IView* packetView(string const& name, string* value)
{
    return make("packetView", name, value);
}

// The list editor's row interface, for callers that make rows in the host build.
IListRowSource::~IListRowSource()
{
}

// Adds one "line" argument per label, with the colour appended to the label. A label "Load" with
// red 255, green 0 and blue 0 gives " line=Load#ff0000". A label without a colour at its index
// gets #000000, and surplus colours are ignored. The model is not recorded.
IView* graphView(IGraphModel*, vector<string> const& labels, vector<Color> const& colours)
{
    RecordedView* v = make("graphView", string(), nullptr);
    for (uint32_t i = 0; i < labels.size(); ++i) {
        char colour[16];
        snprintf(colour, sizeof colour, "#%06x",
                 i < colours.size() ? (unsigned)(colours[i].red() << 16 | colours[i].green() << 8 | colours[i].blue()) : 0u);
        string line(labels[i]);
        line += colour;
        v->arg("line", line);
    }
    return v;
}

namespace {

// A box loads its graphs as the real one does, so the feeding of each can be seen.
class RecordedGraphBox : public RecordedView {
public:
    RecordedGraphBox() : RecordedView("graphBoxView", string(), nullptr) {}
    void load() override
    {
        // The box records its own load first and the graphs follow in the order they were added,
        // with null entries passed over.
        RecordedView::load();
        for (IView* g : inner)
            if (g)
                g->load();
    }
};

}  // namespace

IView* graphBoxView(vector<IView*> const& graphs)
{
    // Built directly, since make() creates a plain RecordedView whose load() would not reach the
    // graphs.
    RecordedView* v = new RecordedGraphBox();
    for (IView* g : graphs)
        v->addInner(g);
    return v;
}
