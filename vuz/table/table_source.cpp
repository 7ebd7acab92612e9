// The row source interface's out-of-line parts and the plain change event.
#include "vuz/table/table_source.h"

// Holds the destructors of the row source interfaces, a row style's defaults and the two kinds of
// change event.
ITableChange::~ITableChange()
{}
ITableIterator::~ITableIterator()
{}
ITableSource::~ITableSource()
{}

RowStyle::RowStyle() : textColor(0, 0, 0), enabled(true)
{}

// Copies the three lists into const members, so the event does not depend on the caller's vectors
// afterwards.
TableBatchChange::TableBatchChange(const std::vector<uint32_t>& added, const std::vector<uint32_t>& changed,
                                   const std::vector<uint32_t>& removed)
    : added(added), changed(changed), removed(removed)
{}
TableBatchChange::~TableBatchChange()
{}

namespace {

// Kind, id and the more flag are fixed at construction; listeners see them only through
// ITableChange.
class TableChange : public ITableChange {
public:
    TableChange(uint32_t kind, uint32_t id, bool more) : kind(kind), id(id), more(more) {}
    uint32_t getKind() override { return kind; }
    uint32_t getID() override { return id; }
    bool hasMore() override { return more; }

private:
    uint32_t kind, id;
    bool more;
};

}  // namespace

ITableChange* createTableChange(uint32_t kind, uint32_t id, bool more)
{
    return new TableChange(kind, id, more);
}
