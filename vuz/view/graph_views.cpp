// The form views of graphs: one graph widget as a whole row, and a column of them.
#include <vector>

#include "vuz/graph/graph.h"
#include "vuz/panes/grid_pane.h"
#include "vuz/view/view.h"
#include "vuz/view/view_factories.h"

namespace {

// Neither has an editor or a value of its own: nothing to commit, never edited.
class DisplayOnly : public IView {
public:
    // The window comes from createLabel; this answer tells the form that it takes the whole row,
    // so no separate widget is expected.
    IWindow* createWidget(IWindow*) override { return VIEW_WHOLE_ROW; }
    void commit() override {}
    bool isModified() override { return false; }
    void enable() override {}
    void disable() override {}
    bool isEnabled() override { return true; }
    bool isValid() override { return true; }
    void errorText(string&, string&) override {}
};

class GraphView : public DisplayOnly {
public:
    GraphView(IGraphModel* model, vector<string> const& labels, vector<Color> const& colours)
        : model(model), labels(labels), colours(colours), shows(1)
    {}

    // Interface 1: the graph window, once made.
    void* cast(unsigned id) override
    {
        if (id == CAST_WINDOW)
            return graph ? graph->cast(id) : nullptr;
        return DisplayOnly::cast(id);
    }
    IWindow* createLabel() override
    {
        // A later call makes a fresh graph: the form asks once per placement.
        graph = createGraph(model);
        // Colours are matched to labels by index and may run short: with three labels and one
        // colour, the second and third lines are black.
        for (uint32_t i = 0; i < labels.size(); ++i)
            graph->addLine(labels[i], i < colours.size() ? colours[i] : Color(0, 0, 0));
        // The new graph knows nothing of earlier hide calls, so the count is applied to it here.
        if (shows <= 0)
            graph->setVisible(false);
        return graph;
    }
    // No data is copied: the graph was created on the model, and load merely asks it to repaint.
    // Before createLabel there is nothing to do.
    void load() override
    {
        if (graph)
            graph->invalidate(false);
    }
    void show() override
    {
        if (++shows == 1 && graph)
            graph->setVisible(true);
    }
    void hide() override
    {
        if (--shows == 0 && graph)
            graph->setVisible(false);
    }
    // Answers from the count alone, so it is true even before a graph has been made.
    bool isVisible() override { return shows > 0; }

private:
    Reference<IGraphModel> model;
    vector<string> labels;
    vector<Color> colours;
    int32_t shows;
    Reference<IGraph> graph;
};

// Stacks its children in a one-column grid and passes load, show and hide on to them. The children
// keep their own counts: one hidden by itself goes from 1 to 0, to -1 when the box hides and back
// to 0 when the box shows, so it stays hidden.
class GraphBoxView : public DisplayOnly {
public:
    explicit GraphBoxView(vector<IView*> const& graphs) : shows(1)
    {
        // Null entries are skipped, so a caller may pass graphs that are absent.
        for (IView* g : graphs)
            if (g)
                children.push_back(Reference<IView>(g));
    }

    void* cast(unsigned id) override
    {
        if (id == CAST_WINDOW)
            return grid ? grid->cast(id) : nullptr;
        return DisplayOnly::cast(id);
    }
    IWindow* createLabel() override
    {
        // Each call builds a new grid and asks the children for their windows again, which for a
        // GraphView means a fresh graph; the earlier grid is released by this view.
        grid = createGridPane(6, 6, false);
        grid->setColumns(1);
        for (Reference<IView>& c : children)
            if (IWindow* w = c->createLabel())
                grid->add(w);
        if (shows <= 0)
            grid->setVisible(false);
        return grid;
    }
    void load() override
    {
        for (Reference<IView>& c : children)
            c->load();
    }
    void show() override
    {
        if (++shows == 1 && grid)
            grid->setVisible(true);
        for (Reference<IView>& c : children)
            c->show();
    }
    void hide() override
    {
        if (--shows == 0 && grid)
            grid->setVisible(false);
        for (Reference<IView>& c : children)
            c->hide();
    }
    bool isVisible() override { return shows > 0; }

private:
    std::vector<Reference<IView>> children;
    int32_t shows;
    Reference<IGridPane> grid;
};

}  // namespace

IView* graphView(IGraphModel* model, vector<string> const& labels, vector<Color> const& colours)
{
    return new GraphView(model, labels, colours);
}

IView* graphBoxView(vector<IView*> const& graphs)
{
    return new GraphBoxView(graphs);
}
