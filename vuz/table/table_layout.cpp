// Saving and loading a table's layout (see table_layout.h for the byte forms).
#include "vuz/table/table_layout.h"

#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/member.h"
#include "foundation/stream.h"
#include "vuz/convertor/filter.h"
#include "vuz/persist/message.h"
#include "vuz/persist/pack.h"
#include "vuz/persist/settings.h"
#include "vuz/table/filter_rows.h"
#include "vuz/table/table_model.h"

TableLayoutHost::~TableLayoutHost()
{}

namespace {

// Only looking a record up: it is neither created nor given the saving flags.
const unsigned LOOKUP_FLAGS = 0x4000;

uint32_t u16At(const string& s, uint32_t at)
{
    return static_cast<unsigned char>(s[at]) | static_cast<uint32_t>(static_cast<unsigned char>(s[at + 1]))
                                                   << 8;
}

uint32_t u32At(const string& s, uint32_t at)
{
    return u16At(s, at) | u16At(s, at + 2) << 16;
}

void putU16(string& out, uint32_t v)
{
    out.pushBack(static_cast<char>(v & 0xFF));
    out.pushBack(static_cast<char>((v >> 8) & 0xFF));
}

int32_t deviceWidthOf(int32_t width, int32_t dpi)
{
    int64_t scaled = static_cast<int64_t>(width) * dpi;
    return static_cast<int32_t>(scaled >= 0 ? (scaled + 48) / 96 : (scaled - 48) / 96);
}

// The "Comment" column's visibility follows the comment-column flag (kept in "mode"), not
// the user: saving it would hide the comments for good once the flag comes on again.
bool visibilityKept(TableModel& model, uint32_t index)
{
    return index >= SYS_COLUMNS_CNT && static_cast<int32_t>(index) != model.commentColumnIndex();
}

// Colliding names are each logged up to this many; the rest are counted. A type of
// 100,000 columns has that many collisions, and a line each made saving take seconds.
const uint32_t kCollisionsLogged = 10;

// The first column whose name has the hash, -1 when none.
int32_t columnWithHash(TableModel& model, uint32_t hash)
{
    for (uint32_t i = 0; i < model.columnCount(); ++i)
        if (columnNameHash(model.column(i)->name) == hash)
            return static_cast<int32_t>(i);
    return -1;
}

// The first column of each name hash, for a layout's records all at once: searched
// record by record, a table of many columns took minutes to load.
std::unordered_map<uint16_t, int32_t> firstColumnsByHash(TableModel& model)
{
    std::unordered_map<uint16_t, int32_t> first;
    for (uint32_t i = 0; i < model.columnCount(); ++i)
        first.emplace(columnNameHash(model.column(i)->name), static_cast<int32_t>(i));
    return first;
}

struct ColumnRecord {
    unsigned char bytes[6];
    bool write;
    bool escape;
    uint32_t escapeWidth;
};

// Where loading a layout leaves the columns: a new table's columns stand in the order
// they were added in, and each column of `named` (in this table's column order) is moved
// to just after the column that stands before it here.
std::vector<TableColumnRecord*> replayMoves(TableModel& model, const std::vector<bool>& named)
{
    uint32_t n = model.columnCount();
    std::vector<TableColumnRecord*> replay;
    for (uint32_t i = 0; i < n; ++i)
        replay.push_back(model.defaultColumn(i));
    for (uint32_t i = SYS_COLUMNS_CNT; i < n; ++i) {
        if (!named[i])
            continue;
        TableColumnRecord* c = model.column(i);
        TableColumnRecord* before = model.column(i - 1);
        for (uint32_t j = SYS_COLUMNS_CNT; j < n; ++j)
            if (replay[j] == c) {
                replay.erase(replay.begin() + j);
                break;
            }
        for (uint32_t j = 0; j < replay.size(); ++j)
            if (replay[j] == before) {
                replay.insert(replay.begin() + (j + 1 < SYS_COLUMNS_CNT ? SYS_COLUMNS_CNT : j + 1), c);
                break;
            }
    }
    return replay;
}

// The user columns that "order" names, in column order: each one that stands after a
// column other than the one it expects. After several moves a column can stand after the
// column it expects here and still land elsewhere when a new table replays the moves
// (the expected columns there are the added order's): the replay is run here too, and
// the first column it leaves out of place is named as well, until the replay gives this
// order. Naming a column fixes it behind its predecessor for good, so the first wrong
// place moves on each round.
void movedColumns(TableModel& model, std::vector<uint32_t>& moved)
{
    uint32_t n = model.columnCount();
    std::vector<bool> named(n, false);
    for (uint32_t i = SYS_COLUMNS_CNT; i < n; ++i)
        named[i] = model.column(i)->defaultPredecessor != model.column(i - 1)->name;
    for (;;) {
        std::vector<TableColumnRecord*> replay = replayMoves(model, named);
        uint32_t wrong = SYS_COLUMNS_CNT;
        while (wrong < n && replay[wrong] == model.column(wrong))
            ++wrong;
        if (wrong >= n || named[wrong])
            break;  // the second cannot happen: named columns stay behind their predecessor
        named[wrong] = true;
    }
    for (uint32_t i = SYS_COLUMNS_CNT; i < n; ++i)
        if (named[i])
            moved.push_back(i);
}

void saveFilterRows(const TableModel& model, IMessage* layout, IFilterRows* rows, uint32_t flags)
{
    uint32_t count = rows->filterRowCount();
    vector<unsigned int> ids = unpackArray32Or(layout->get("filters"), vector<unsigned int>());
    vector<unsigned int> cut;
    for (uint32_t i = count; i < ids.size(); ++i)
        cut.push_back(ids[i]);
    ids.resize(count, 0);
    for (uint32_t i = 0; i < count; ++i) {
        // 0 marks a row saved for the first time. The store would answer it with record 0,
        // the main window's (which holds the saved password): a new record is made instead.
        // So it is for an id that an earlier row of a damaged list already took (the rows
        // would overwrite each other) and for the layout's own record.
        unsigned id = ids[i] == SETTINGS_MAIN ? SETTINGS_NEW : ids[i];
        for (uint32_t j = 0; j < i; ++j)
            if (ids[j] == id)
                id = SETTINGS_NEW;
        IMessage* record = id == SETTINGS_NEW ? nullptr : getSettings(id, nullptr, flags + 1);
        if (record == layout)
            record = nullptr;
        unsigned made = id;
        if (!record)
            record = getSettings(SETTINGS_NEW, &made, flags + 1);
        if (!record)
            continue;
        ids[i] = made;
        string column, value;
        int32_t op = -1;
        rows->getFilterRow(i, column, op, value);
        record->set("col", column);
        // A row without an operator keeps no "op", so loading selects none.
        if (op >= 0)
            record->set("op", packData(static_cast<unsigned>(op)));
        else
            record->remove("op");
        // A value typed on a secret column may be part of a password: it stays out of the
        // settings file (the row comes back with its column and operator, empty).
        int32_t c = model.columnIndexOf(column);
        TableColumnRecord* shown = c >= 0 ? model.column(static_cast<uint32_t>(c)) : nullptr;
        if (shown && shown->renderer && shown->renderer->isSecret())
            value = string();
        record->set("val", value);
    }
    layout->set("filters", packArray32(ids));
    // The records of rows that are gone go too: left behind they would keep their values
    // and grow the settings file with every cycle. A damaged list may name records that
    // are not such rows: record 0, the layout's own record, or a row's that is kept.
    for (uint32_t i = 0; i < cut.size(); ++i) {
        unsigned id = cut[i];
        bool kept = id == SETTINGS_MAIN || id == SETTINGS_NEW;
        for (uint32_t j = 0; j < ids.size() && !kept; ++j)
            kept = ids[j] == id;
        IMessage* record = kept ? nullptr : getSettings(id, nullptr, LOOKUP_FLAGS);
        if (record && record != layout && record->get("col") && !record->get("filters"))
            removeSettings(id);
    }
}

void loadFilterRows(IMessage* layout, IFilterRows* rows)
{
    string* stored = layout->get("filters");
    if (!stored)
        return;
    vector<unsigned int> ids = unpackArray32(*stored);
    if (ids.empty())
        return;
    // Each row is several windows: a damaged or foreign file must not ask for thousands.
    if (ids.size() > LAYOUT_MAX_FILTER_ROWS)
        ids.resize(LAYOUT_MAX_FILTER_ROWS);
    rows->ensureFilterRows(ids.size());
    for (uint32_t i = 0; i < ids.size(); ++i) {
        // 0 is a row that was never saved; never read the main window's record for it.
        if (ids[i] == SETTINGS_MAIN)
            continue;
        IMessage* record = getSettings(ids[i], nullptr, LOOKUP_FLAGS);
        if (!record)
            continue;
        string* column = record->get("col");
        if (!column)
            continue;
        unsigned op = 0;
        int32_t key = -1;
        if (unpackData(record->get("op"), op) && op <= FILTER_GREATER_OR_EQUAL)
            key = static_cast<int32_t>(op);
        string* value = record->get("val");
        rows->loadFilterRow(i, *column, key, value ? *value : string());
    }
    rows->showAndApply();
}

}  // namespace

uint16_t columnNameHash(const string& name)
{
    uint32_t h = 0;
    for (uint32_t i = 0; i < name.size(); ++i)
        h = (h << 1) ^ static_cast<unsigned char>(name[i]);
    uint32_t lo = h & 0xFFFF, hi = h >> 16;
    return static_cast<uint16_t>(lo == hi ? (lo ^ hi) + 1 : lo ^ hi);
}

void saveTableLayout(TableModel& model, IMessage* layout, IFilterRows* rows, uint32_t flags)
{
    if (!layout)
        return;
    uint32_t n = model.columnCount();
    std::vector<ColumnRecord> records(n);
    std::vector<uint32_t> moved;
    for (uint32_t i = 0; i < n; ++i) {
        TableColumnRecord* c = model.column(i);
        ColumnRecord& r = records[i];
        r = ColumnRecord();
        uint32_t width = LAYOUT_WIDTH_DEFAULT;
        if (c->width != c->defaultWidth) {
            r.write = true;
            // The escape record has 16 bits: wider is kept as the widest it can hold.
            uint32_t w = c->width < 0 ? 0 : c->width > 0xFFFF ? 0xFFFF : static_cast<uint32_t>(c->width);
            if (w > LAYOUT_WIDTH_ESCAPE) {
                r.escape = true;
                r.escapeWidth = w;
                width = LAYOUT_WIDTH_ESCAPE;
            } else {
                width = w;
            }
        }
        uint32_t visibility = 2;
        if (visibilityKept(model, i) && (c->visible != 0) != (c->defaultVisible != 0)) {
            r.write = true;
            visibility = c->visible ? 1 : 0;
        }
        r.bytes[2] = static_cast<unsigned char>(visibility | LAYOUT_RANK_NONE << 2 | (width & 3) << 6);
        r.bytes[3] = static_cast<unsigned char>(width >> 2);
    }
    movedColumns(model, moved);

    for (uint32_t k = 0; k < model.sortKeyCount() && k < LAYOUT_SORT_KEYS; ++k) {
        TableColumnRecord* key = model.sortKeyColumn(k);
        for (uint32_t i = SYS_COLUMNS_CNT; i < n; ++i)
            if (model.column(i) == key) {
                ColumnRecord& r = records[i];
                r.write = true;
                r.bytes[2] = static_cast<unsigned char>((r.bytes[2] & ~0x3C) | k << 2 |
                                                        (model.sortKeyAscending(k) ? 0x20 : 0));
                break;
            }
    }

    std::vector<uint16_t> hashes(n);
    std::unordered_map<uint16_t, uint32_t> taken;
    uint32_t collisions = 0;
    for (uint32_t i = 0; i < n; ++i) {
        uint16_t h = columnNameHash(model.column(i)->name);
        hashes[i] = h;
        records[i].bytes[0] = static_cast<unsigned char>(h & 0xFF);
        records[i].bytes[1] = static_cast<unsigned char>(h >> 8);
        auto earlier = taken.find(h);
        if (earlier == taken.end()) {
            taken[h] = i;
            continue;
        }
        records[i].write = true;
        records[earlier->second].write = true;
        if (++collisions <= kCollisionsLogged)
            cout << "WARNING: column " << model.column(i)->name << " collides with "
                 << model.column(earlier->second)->name << endl;
    }
    if (collisions > kCollisionsLogged)
        cout << "WARNING: " << collisions - kCollisionsLogged << " more columns collide" << endl;

    // Strings grow by exactly what is appended: both are sized first, or a table of many
    // columns would copy its whole record once per column.
    uint32_t colsBytes = 0;
    for (const ColumnRecord& r : records)
        if (r.write)
            colsBytes += r.escape ? 12 : 6;
    string cols;
    cols.reserve(colsBytes);
    for (auto& r : records) {
        if (!r.write)
            continue;
        cols.append(reinterpret_cast<const char*>(r.bytes), 6);
        if (r.escape) {
            putU16(cols, 0);
            putU16(cols, r.escapeWidth);
            putU16(cols, 0);
        }
    }
    string order;
    order.reserve(static_cast<uint32_t>(moved.size() * 4));
    for (uint32_t i : moved) {
        putU16(order, hashes[i]);
        putU16(order, hashes[i - 1]);
    }
    uint32_t mode = 0;
    if (model.isStrictOrder())
        mode |= LAYOUT_MODE_STRICT;
    if (model.isDetailMode())
        mode |= LAYOUT_MODE_DETAIL;
    if (model.isShowingCategories())
        mode |= LAYOUT_MODE_CATEGORIES;
    if (model.isCommentColumn())
        mode |= LAYOUT_MODE_COMMENT_COLUMN;
    if (model.isCommentsSetLocally())
        mode |= LAYOUT_MODE_COMMENTS_LOCAL;
    layout->set("cols", cols);
    layout->set("order", order);
    layout->set("mode", packData(mode));
    if (rows)
        saveFilterRows(model, layout, rows, flags);
}

void loadTableLayout(TableModel& model, IMessage* layout, IFilterRows* rows, int32_t dpi,
                     TableLayoutHost* host)
{
    if (!layout)
        return;
    string* stored = layout->get("mode");
    if (stored && stored->size() >= 4) {
        uint32_t mode = u32At(*stored, 0);
        bool strict = (mode & LAYOUT_MODE_STRICT) != 0;
        if (strict != model.isStrictOrder())
            model.setStrictOrder(strict);
        bool detail = (mode & LAYOUT_MODE_DETAIL) != 0;
        bool categories = (mode & LAYOUT_MODE_CATEGORIES) != 0;
        if (host) {
            host->applyViewModes(detail, categories);
        } else {
            model.setDetailMode(detail);
            model.setShowCategories(categories);
        }
        bool local = (mode & LAYOUT_MODE_COMMENTS_LOCAL) != 0;
        model.setCommentsSetLocally(local);
        // Without a choice of its own the table follows the application's switch.
        if (local)
            model.setCommentColumn((mode & LAYOUT_MODE_COMMENT_COLUMN) != 0);
    }

    stored = layout->get("cols");
    if (!stored)
        return;
    const string cols = *stored;  // a copy: the record may change under the model's callbacks
    std::pair<int32_t, bool> ranks[LAYOUT_SORT_KEYS];
    for (auto& r : ranks)
        r = {-1, false};
    int32_t current = -1;
    std::unordered_map<uint16_t, int32_t> byHash = firstColumnsByHash(model);
    for (uint32_t at = 0; at + 6 <= cols.size(); at += 6) {
        uint32_t hash = u16At(cols, at);
        if (hash == 0) {
            // A width escape record: the full width of the column just named.
            TableColumnRecord* c = current >= 0 ? model.column(static_cast<uint32_t>(current)) : nullptr;
            if (c && c->width == static_cast<int32_t>(LAYOUT_WIDTH_ESCAPE)) {
                c->width = static_cast<int32_t>(u16At(cols, at + 2));
                c->deviceWidth = deviceWidthOf(c->width, dpi);
            }
            continue;
        }
        auto found = byHash.find(static_cast<uint16_t>(hash));
        current = found == byHash.end() ? -1 : found->second;
        TableColumnRecord* c = current >= 0 ? model.column(static_cast<uint32_t>(current)) : nullptr;
        if (!c || !c->renderer) {
            current = -1;
            continue;
        }
        uint32_t bits = static_cast<unsigned char>(cols[at + 2]);
        uint32_t width = bits >> 6 | static_cast<uint32_t>(static_cast<unsigned char>(cols[at + 3])) << 2;
        uint32_t rank = (bits >> 2) & 7;
        if (rank < LAYOUT_SORT_KEYS)
            ranks[rank] = {current, (bits & 0x20) != 0};
        uint32_t visibility = bits & 3;
        if (visibility <= 1 && visibilityKept(model, static_cast<uint32_t>(current)))
            c->visible = static_cast<unsigned char>(visibility);
        if (width != LAYOUT_WIDTH_DEFAULT) {
            c->width = static_cast<int32_t>(width);
            c->deviceWidth = deviceWidthOf(c->width, dpi);
        }
    }

    std::vector<std::pair<uint32_t, bool>> keys;
    for (auto& r : ranks)
        if (r.first >= 0)
            keys.push_back({static_cast<uint32_t>(r.first), r.second});
    model.replaceSortChain(keys);
    if (!model.hasSortChain()) {
        // The single default key: the last user column before "Comment" with a renderer.
        for (int32_t i = model.commentColumnIndex() - 1; i >= static_cast<int32_t>(SYS_COLUMNS_CNT); --i)
            if (model.column(static_cast<uint32_t>(i))->renderer) {
                model.replaceSortChain({{static_cast<uint32_t>(i), true}});
                break;
            }
    }

    stored = layout->get("order");
    if (stored) {
        const string order = *stored;
        for (uint32_t at = 0; at + 4 <= order.size(); at += 4) {
            int32_t c = columnWithHash(model, u16At(order, at));
            int32_t before = columnWithHash(model, u16At(order, at + 2));
            if (c >= static_cast<int32_t>(SYS_COLUMNS_CNT) && before >= 0)
                model.moveColumn(static_cast<uint32_t>(c), static_cast<uint32_t>(before) + 1);
        }
    }
    model.refresh();

    if (rows)
        loadFilterRows(layout, rows);
}
