/*
 * Keeps a flat list of objects as a table's rows, where the index in the vector is also the id
 * written into the object. Rows are only appended or cleared together, so an id keeps naming the
 * same row until clear. Lookups and iterators read the vector directly, and both changes end in
 * fire, which tells the listeners.
 */
#include "api/tablepane/table_data.h"

#include "foundation/enum.h"
#ifdef _WIN32
#include "vuz/gdi/flag.h"
#include "vuz/gdi/icon.h"
#endif

namespace {

const uint32_t kNone = 0xFFFFFFFFu;

IObject* objectOf(IBase* b)
{
    return b ? dynamic_cast<IObject*>(b) : nullptr;
}

// The enumeration event the data sends, which a table reads as a change too.
class DataEvent : public IEnumEvent, public ITableChange {
public:
    DataEvent(uint32_t kind, uint32_t id) : kind(kind), id(id) {}
    EventType getType() override { return static_cast<EventType>(kind); }
    unsigned getValue() override { return id; }
    bool getFlag() override { return false; }
    uint32_t getKind() override { return kind; }
    uint32_t getID() override { return id; }
    bool hasMore() override { return false; }

private:
    uint32_t kind, id;
};

class DataIterator : public ITableIterator {
public:
    explicit DataIterator(TableData* data) : data(data), position(0) {}
    IBase* next() override
    {
        // Reads through lookup at each step, so rows added during a walk are still reached and a
        // clear ends it. The position stays put at the end.
        IBase* o = data->lookup(position);
        if (o)
            position++;
        return o;
    }
    void reset() { position = 0; }

private:
    Reference<TableData> data;
    uint32_t position;
};

}  // namespace

TableData::TableData()
{}

TableData::~TableData()
{}

void* TableData::cast(unsigned id)
{
    return id == CAST_ROW_SOURCE ? static_cast<ITableSource*>(this) : nullptr;
}

IBase* TableData::lookup(uint32_t id)
{
    return id < rows.size() ? static_cast<IBase*>(rows[id].get()) : nullptr;
}

uint32_t TableData::idOf(IBase* object)
{
    IObject* o = objectOf(object);
    return o ? o->getID() : kNone;
}

uint32_t TableData::nextIdOf(IBase* object)
{
    uint32_t id = idOf(object);
    // kNone is tested first because kNone + 1 wraps to 0, which would pass the size check and
    // return row 0.
    if (id == kNone || id + 1 >= rows.size())
        return kNone;
    return id + 1;
}

uint32_t TableData::parentIdOf(IBase*)
{
    return kNone;
}

int32_t TableData::positionOf(IBase*)
{
    return -1;
}

uint32_t TableData::totalCount()
{
    return static_cast<uint32_t>(rows.size());
}

ITableIterator* TableData::objects()
{
    return new DataIterator(this);
}

string TableData::emptyText(bool* showAllLink)
{
    if (showAllLink)
        *showAllLink = false;
    return string();
}

string TableData::noDataText()
{
    return string();
}

void TableData::showAll(IEvent*)
{}

void TableData::rowStyle(IBase* object, RowStyle* style)
{
    IObject* o = objectOf(object);
    if (!o || !style)
        return;
#ifdef _WIN32
    // Flags and icons are toolkit objects, which exist only in the Windows build.
    vector<IFlag*> flags;
    o->getFlags(flags);
    for (uint32_t i = 0; i < flags.size(); i++)
        if (flags[i])
            style->flags.push_back(static_cast<IBase*>(flags[i]));
    style->icon = static_cast<IBase*>(o->getIcon());
#endif
    uint32_t c = o->getColor();
    // Red is the lowest byte: 0x00FF8040 gives 0x40, 0x80, 0xFF. The top byte is dropped.
    style->textColor = Color(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

string TableData::commentOf(IBase*)
{
    return string();
}

void TableData::problemsOf(IBase*, std::vector<string>&)
{}

void TableData::addListener(EventListener* listener)
{
    if (listener)
        listeners.push_back(listener);
}

void TableData::removeListener(EventListener* listener)
{
    for (auto it = listeners.begin(); it != listeners.end(); ++it)
        if (it->get() == listener) {
            // Erasing invalidates the iterator, hence the return. A listener added twice must be
            // removed twice.
            listeners.erase(it);
            return;
        }
}

void TableData::setConditions(const std::vector<IBase*>&)
{}

void TableData::fire(uint32_t kind, uint32_t id)
{
    // A listener may release the data or change the listener list while it is called. The self
    // reference and the copied list keep the loop valid; a listener removed midway still hears
    // this event.
    Reference<TableData> self(this);
    Reference<IEvent> e(new DataEvent(kind, id));
    std::vector<Reference<EventListener>> copy = listeners;
    for (Reference<EventListener>& l : copy)
        l->onEvent(e);
}

void TableData::addRow(IObject* object)
{
    if (!object)
        return;
    uint32_t id = static_cast<uint32_t>(rows.size());
    // The id is set and the row stored before the event goes out, so a listener can already look
    // the new row up.
    object->setID(id);
    rows.push_back(object);
    fire(IEnumEvent::VALUE_ADDED, id);
}

void TableData::clear()
{
    rows.clear();
    fire(IEnumEvent::ALL_CHANGED, kNone);
}

TableData* createTableData()
{
    return new TableData();
}
