#pragma once
// The graph widget: one thin bar per line and sample, right-aligned so that the newest
// sample is at the right edge, over a grid, with a legend of each line's colour, name
// and last value. While the left button is held the picture freezes and a crosshair
// shows the value and time of the bar nearest the mouse.
#include "foundation/export.h"
#include "vuz/graph/graph_model.h"
#include "vuz/window/window.h"

class RUVELO_EXPORT IGraph : public IWindow {
public:
    ~IGraph() override;
    // Appends a legend entry; lines are matched to entries by position.
    virtual void addLine(string const& name, Color const& colour) = 0;

    // ---- queries (no slot of their own) ----
    virtual IGraphModel* getModel() = 0;
    virtual IWindow* getLegend() = 0;
    // The legend's value text of a line ("" when none).
    virtual string getLegendValue(unsigned line) = 0;
    virtual bool isTracking() = 0;
};

RUVELO_EXPORT IGraph* createGraph(IGraphModel* model);
