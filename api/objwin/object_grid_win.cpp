// The object grid on Windows: one field pane per column in a grid pane, optionally in
// a titled frame.
#include <vector>

#include "api/objwin/object_grid.h"
#include "api/objwin/object_pane.h"
#include "api/objwin/view_condition.h"
#include "api/object/object.h"
#include "vuz/panes/grid_pane.h"
#include "vuz/view/view_group.h"
#include "vuz/widget/field_pane.h"
#include "vuz/widget/framed_pane.h"

namespace {

// Spreads views over columns, each pairing a view group, which loads, checks and commits them,
// with a field pane that lays them out. Adding a view touches only the current column, while
// loading, committing and validating go through the columns in order.
class Grid : public ObjectGrid {
public:
    Grid(IObject* object, const string& title, unsigned columns)
        : object(object), title(title), current(0), shows(1)
    {
        // At least one column must exist: nextColumn divides by the count and addView indexes the
        // current column.
        if (columns < 1)
            columns = 1;
        grid = createGridPane(12, 6, false);
        grid->setColumns(static_cast<int>(columns));
        for (unsigned i = 0; i < columns; i++) {
            Column c;
            c.group = createViewGroup(object, object ? object->getOwner() : nullptr);
            c.pane = createFieldPane(false);
            c.pane->setInsets(Insets());
            grid->add(c.pane);
            cols.push_back(c);
        }
    }

    unsigned nextColumn() override
    {
        // With three columns the index runs 0, 1, 2 and then 0 again.
        current = (current + 1) % static_cast<unsigned>(cols.size());
        return static_cast<unsigned>(cols.size());
    }
    unsigned currentColumn() override { return current; }
    void addView(IView* view, const string& text) override
    {
        Reference<IView> keep(view);
        if (!view)
            return;
        cols[current].group->add(nullptr, view);
        // Passing the grid as the container keeps a view whose label is its whole editor inside
        // its column's pane.
        placeViewRow(cols[current].pane, grid, view, text);
    }
    void addConditionalView(IView* view, ViewCondition* condition, const string& text) override
    {
        Reference<IView> keep(view);
        addView(view, text);
        if (condition && view)
            condition->addTarget(view);
    }

    IWindow* createLabel() override
    {
        // The whole editor is handed out as the label, so createWidget has nothing to give.
        if (title.empty()) {
            shown = grid.get();
            return grid;
        }
        frame = createFramedPane(title);
        frame->setCenter(grid);
        shown = frame.get();
        return frame;
    }
    IWindow* createWidget(IWindow*) override { return nullptr; }
    void load() override
    {
        for (Column& c : cols)
            c.group->updateAll();
    }
    void commit() override
    {
        for (Column& c : cols)
            c.group->commitAll();
    }
    bool update() override
    {
        // One edited column holds back the reload of all columns, so no edit is overwritten.
        if (!isModified())
            load();
        return false;
    }
    bool isModified() override
    {
        for (Column& c : cols)
            if (c.group->anyModified())
                return true;
        return false;
    }
    void enable() override {}
    void disable() override {}
    bool isEnabled() override { return true; }
    void show() override
    {
        // Calls are counted from 1, and only the step from 0 to 1 shows the window. After two
        // hides the count is -1, so the first show just brings it to 0 and the second makes the
        // grid visible.
        if (shows++ == 0 && shown)
            shown->setVisible(true);
    }
    void hide() override
    {
        if (--shows == 0 && shown)
            shown->setVisible(false);
    }
    bool isVisible() override { return shows > 0; }
    bool isValid() override
    {
        // Checking stops at the first column that fails, whose caption and message are kept for
        // errorText.
        for (Column& c : cols)
            if (!c.group->validate(errorCaption, errorMessage))
                return false;
        return true;
    }
    void errorText(string& caption, string& text) override
    {
        caption = errorCaption;
        text = errorMessage;
    }
    bool startResolve(EventListener* done) override
    {
        bool waits = false;
        // The call stands left of the || so that it runs for each column; on the right it would be
        // skipped once an earlier column had returned true.
        for (Column& c : cols)
            waits = c.group->setListener(done) || waits;
        return waits;
    }

private:
    struct Column {
        Reference<ViewGroup> group;
        Reference<IFieldPane> pane;
    };
    Reference<IObject> object;
    string title;
    std::vector<Column> cols;
    unsigned current;
    Reference<IGridPane> grid;
    Reference<IFramedPane> frame;
    IWindow* shown = nullptr;  // what createLabel gave; held by grid or frame
    int shows;
    string errorCaption, errorMessage;
};

}  // namespace

ObjectGrid* createObjectGrid(IObject* object, const string& title, unsigned columns)
{
    return new Grid(object, title, columns);
}
