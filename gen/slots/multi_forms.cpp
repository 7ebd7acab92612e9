// How the list kinds show their values: one text in a table, element filters, and
// the list editor in a form with one row per element, each row edited by the element
// slot's own view.
#include <new>
#include <string.h>

#include "api/object/object.h"
#include "api/objwin/object_grid.h"
#include "foundation/stream.h"
#include "gen/holders/js_node.h"
#include "gen/slots/descriptor_limits.h"
#include "gen/skin.h"
#include "gen/slots/enum_seam.h"
#include "gen/slots/grid_cell_view.h"
#include "gen/slots/multi_kinds.h"
#include "vuz/convertor/accessor.h"
#include "vuz/convertor/composite.h"
#include "vuz/convertor/enum_convertor.h"
#include "vuz/convertor/list.h"
#include "vuz/convertor/table_filter.h"
#include "vuz/table/table_column.h"
#include "vuz/view/multi_view.h"
#include "vuz/view/view.h"
#include "vuz/view/view_factories.h"

namespace {

ObjectGridMaker gridMaker = nullptr;

// An element seen as an object, so that the element slot makes its view over it
// as it would over an object's record.
class ElementObject : public IObject {
public:
    explicit ElementObject(void* element) : element(element) {}
    void* record() override { return element; }
    IWindow* createWindow() override { return nullptr; }
    string getType() override { return string(); }
    string getSubtype() override { return string(); }
    uint32_t getProducerID() override { return 0; }
    IPacker* getPacker() override { return nullptr; }

private:
    void* element;
};

// The list editor's rows: the element slot's view over each element, and one
// scratch list of the list's own kind, alive as long as the maker.
class ElementViewMaker : public IListRowSource {
public:
    ElementViewMaker(SMulti* list, bool readOnly) : list(list), readOnly(readOnly), scratch(nullptr) {}
    ~ElementViewMaker() override
    {
        if (scratch) {
            // The list's own ctor and dtor work at its offset in a record.
            list->dtor(scratch - list->offset);
            delete[] (scratch - list->offset);
        }
    }
    IView* createRowView(void* element) override
    {
        Reference<IObject> object(new ElementObject(element));
        IView* v = list->element->createView(getDefaultSkin(), object.get(), readOnly);
        if (v)
            return v;
        // Every row needs a view: an element kind that makes none is shown as text,
        // or, without a convertor either, kept without a widget.
        void* value = static_cast<char*>(element) + list->element->offset;
        IConvertor* c = list->element->convertor();
        return c ? widgetView(string(), value, c, 0, 0, false) : emptyView(value);
    }
    void* scratchList() override
    {
        if (!scratch) {
            uint32_t size = list->offset + list->listSize() + 8;
            char* record = new char[size]();
            list->ctor(record);
            scratch = record + list->offset;
        }
        return scratch;
    }

private:
    SMulti* list;
    bool readOnly;
    char* scratch;
};

}  // namespace

IConvertor* SMulti::createConvertor()
{
    IConvertor* e = element ? element->convertor() : nullptr;
    if (!e || !accessor())
        return nullptr;
    AFieldSlot* f = dynamic_cast<AFieldSlot*>(element);
    return listConvertor(accessor(), e, f && f->optional ? 1 : 0);
}

IFilter* SMulti::createFilterFor(IEnum* names)
{
    IFilter* e = element ? element->createFilter(names) : nullptr;
    if (!e || !accessor())
        return nullptr;
    return arrayFilter(getMbr(), accessor(), e);
}

void setObjectGridMaker(ObjectGridMaker maker)
{
    gridMaker = maker;
}

IView* SMulti::createGridView(Skin* skin, IObject* object, bool ro)
{
    // Only the skin hides the grid; a non-public one is still shown.
    Skin* entry = skinEntry(skin);
    if (!shownBy(entry, false) || !element || !gridMaker)
        return nullptr;
    vector<unsigned int>* list = static_cast<vector<unsigned int>*>(Slot::valueIn(object));
    IConvertor* c = element->convertor();
    if (!list || !c)
        return nullptr;
    string caption = entry && entry->title.length() ? entry->title : titleText();
    ObjectGrid* grid = gridMaker(object, caption, 2);
    if (!grid)
        return nullptr;
    bool cellsReadOnly = viewReadOnly(entry, ro);
    string postfixText = formPostfix(ro);
    uint32_t fallback = defaultNumber();
    IEnum* names = values ? values->get() : nullptr;
    vector<unsigned int> indices;
    if (names)
        names->values(indices);
    for (unsigned int i : indices) {
        // A cell edits element i of the list: a router's value far past any real
        // list would make the list that long.
        if (i >= kMaxDescriptorCount) {
            cout << "WARNING: grid <" << orEmpty(name) << "> leaves out cell " << i << endl;
            continue;
        }
        string label;
        if (!names->name(i, &label))
            label = names->getValueText(i);
        Reference<GridCellView> cell(new GridCellView(list, i, fallback));
        IView* inner = cellsReadOnly ? widgetView(label, cell->cell(), c, 0, 0, false)
                                     : textView(label, cell->cell(), c, 0, 1);
        if (!inner)
            continue;
        cell->setInner(inner);
        grid->addView(cell.get(), postfixText);
        grid->nextColumn();
    }
    // Handed over with no reference held (count 0), as every made view is.
    return grid;
}

IView* SMulti::createView(Skin* skin, IObject* object, bool ro)
{
    if (keyIs(keyword, "gridmultinumber"))
        return createGridView(skin, object, ro);
    Skin* entry = skinEntry(skin);
    if (!shownBy(entry, true) || !element || !accessor())
        return nullptr;
    void* value = Slot::valueIn(object);
    // A pair of lists keeps no presence byte of its own: shown without the default.
    bool pairs = dynamic_cast<SMultiTuple*>(this) != nullptr;
    if (showDefault && pairs)
        descriptorAssert("gen/slots", 5326);
    unsigned char* presence =
        showDefault && !pairs && value ? static_cast<unsigned char*>(value) + listSize() : nullptr;
    Reference<IConvertor> defaultText;
    if (presence && element->convertor())
        defaultText = optionalConvertor(member(listSize(), mbr_type_generic(1)), element->convertor(), false);
    string caption = entry && entry->title.length() ? entry->title : titleText();
    bool listReadOnly = viewReadOnly(entry, ro);
    Reference<IListRowSource> rows(new ElementViewMaker(this, listReadOnly));
    if (listReadOnly)
        return multiView(caption, value, accessor(), rows.get(), -1, 0, hideOnEmpty, presence, defaultText.get());
    return multiView(caption, value, accessor(), rows.get(), minimum, maximum, false, presence, defaultText.get());
}

// ---- tristate ----------------------------------------------------------------------------

IConvertor* STristate::createConvertor()
{
    IEnum* e = values ? values->get() : nullptr;
    if (!e)
        return nullptr;
    return tristateConvertor(enumConvertor(e, 0, false));
}

IFilter* STristate::createFilterFor(IEnum* names)
{
    return enumFilter(member(offset, mbr_type_generic(4)), names);
}

ITableColumn* SMultiTuple::createTableColumn()
{
    IConvertor* c = convertor();
    return c ? textColumn(getMbr(), c, true) : nullptr;
}

IView* STristate::createView(Skin* skin, IObject* object, bool ro)
{
    Skin* entry = skinEntry(skin);
    if (!shownBy(entry, true))
        return nullptr;
    if (viewReadOnly(entry, ro))
        return genericTextView(entry, object, true);
    IEnum* e = values ? values->get() : nullptr;
    if (!e)
        return nullptr;
    char* value = static_cast<char*>(Slot::valueIn(object));
    IView* inner = enumView(string(), reinterpret_cast<uint32_t*>(value), e, true, false);
    return notView(reinterpret_cast<bool*>(value + 4), inner);
}
