// The comment filter of tables with comments enabled.
#include "vuz/table/comment_filter.h"

#include "vuz/table/table_model.h"

namespace {

// Tests a row's comment against a fixed text. It holds its own references to the sources, so it
// can outlive changes to the model's list.
class CommentCondition : public IFilterCondition {
public:
    CommentCondition(const std::vector<Reference<ITableSource>>& sources, const string& text, bool negate)
        : sources(sources), text(text), negate(negate)
    {}
    bool matches(const void* record) override
    {
        // Tables hand conditions the row's object itself.
        IBase* object = static_cast<IBase*>(const_cast<void*>(record));
        // Only the first source is asked, although all are held; with none, every row counts as
        // having no comment.
        ITableSource* s = sources.empty() ? nullptr : sources[0].get();
        string comment = s && object ? s->commentOf(object) : string();
        bool found = !comment.empty() && comment.find(text) != string::npos;
        // The inequality flips the result for "contains not": a row without a comment has found
        // false, so it fails "contains" and passes "contains not".
        return found != negate;
    }

private:
    std::vector<Reference<ITableSource>> sources;
    string text;
    bool negate;
};

class CommentFilter : public IFilter {
public:
    explicit CommentFilter(TableModel* model) : model(model) {}
    void getOperators(vector<unsigned int>& out) override
    {
        out.push_back(FILTER_CONTAINS);
        out.push_back(FILTER_CONTAINS_NOT);
    }
    IFilterCondition* makeCondition(unsigned op, const string& text) override
    {
        // Refuses operators that getOperators does not offer; callers must expect null.
        if (op != FILTER_CONTAINS && op != FILTER_CONTAINS_NOT)
            return nullptr;
        std::vector<Reference<ITableSource>> sources;
        // Takes the sources as they are now; one added to the model later is not seen by
        // conditions already made.
        for (uint32_t i = 0; i < model->sourceCount(); ++i)
            sources.push_back(model->sourceAt(i));
        return new CommentCondition(sources, text, op == FILTER_CONTAINS_NOT);
    }
    IEnum* getValueEnum() override { return nullptr; }
    bool isHardFilter() override { return false; }

private:
    TableModel* model;  // the model owns the column that holds this filter
};

}  // namespace

IFilter* commentFilter(TableModel* model)
{
    return new CommentFilter(model);
}
