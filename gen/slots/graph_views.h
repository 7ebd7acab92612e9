#pragma once
// The views the graph kinds put into forms: the series view that feeds a graph model
// from the object's record at every load, and the toggle's view whose mode buttons sit
// in the window's toolbar. Platform-free: the graph widget comes from the view
// factories, the toolbar through the mode-button seam the window code installs.
#include <stdint.h>

#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/geometry.h"
#include "foundation/listener.h"
#include "foundation/string.h"
#include "foundation/vector.h"
#include "vuz/persist/persistent.h"
#include "vuz/view/view.h"
#include "vuz/view/widgetless_view.h"

class IGraphModel;
class IObject;
class IViewHost;
class SGraph;

// The colour of curve n (1, 2, ...): bit 0 blue, bit 1 red, bit 2 green, so blue, red,
// magenta, green, cyan, yellow, white, black, then again.
RUVELO_EXPORT Color graphCurveColour(uint32_t n);

// A graph's view. How a load feeds the model depends on the graph: a model slot's array
// is handed over whole, a list graph ("bigarray") adds every sample of its lists, a
// sliding graph adds one sample per curve. The graph widget itself is the inner view.
class RUVELO_EXPORT GraphSeriesView : public IView {
public:
    enum Variant { MODEL, LIST, SLIDING };
    GraphSeriesView(SGraph* graph, IObject* object, IGraphModel* model, Variant variant, IView* inner);
    ~GraphSeriesView() override;
    // Interface 1 is the graph window of the inner view.
    void* cast(unsigned id) override;

    IWindow* createLabel() override;
    IWindow* createWidget(IWindow* label) override;
    void load() override;
    void commit() override {}
    bool isModified() override { return false; }
    void enable() override {}
    void disable() override {}
    bool isEnabled() override { return true; }
    void show() override;
    void hide() override;
    bool isVisible() override;
    bool isValid() override { return true; }
    void errorText(string&, string&) override {}

    IGraphModel* model() const { return model_.get(); }
    IView* inner() const { return inner_.get(); }
    Variant variant() const { return variant_; }

private:
    void feedList(const char* record);
    void feedSliding(const char* record);

    Reference<SGraph> graph;
    Reference<IObject> object;
    Reference<IGraphModel> model_;
    Variant variant_;
    Reference<IView> inner_;
};

// The buttons of a window's toolbar, as much of them as a toggle needs.
class RUVELO_EXPORT IModeButtons : public virtual IBase {
public:
    ~IModeButtons() override;
    // A text button in the toolbar's right-hand group; id -1 takes the next free id.
    // Returns the id it got, -1 when none could be added.
    virtual int addButton(int id, const string& text, EventListener* click) = 0;
    virtual void setButtonVisible(int id, bool visible) = 0;
};
// The toolbar of the window behind a form, or null when it has none (count 0). The
// window code installs the real one; without one no form has a toolbar.
typedef IModeButtons* (*ModeButtonsMaker)(IViewHost* form);
RUVELO_EXPORT void setModeButtonsMaker(ModeButtonsMaker maker);
RUVELO_EXPORT IModeButtons* modeButtonsOf(IViewHost* form);

// A toggle's view: one toolbar button per mode, of which only the one offering the next
// mode shows. The mode index lives in the object's record and is saved with the window
// under the view's label text.
class RUVELO_EXPORT ToggleView : public WidgetlessView, public IPersistent {
public:
    ToggleView(uint32_t* mode, const string& label, IModeButtons* buttons);
    ~ToggleView() override;
    void* cast(unsigned id) override;

    // Adds the buttons: one per text, command ids from firstId on (0: the toolbar's next
    // free ones), and shows the one that offers the next mode.
    void addModes(int firstId, const vector<string>& modes);
    // As a click of the shown button: the next mode, 0 after the last.
    void next();
    // Sets the mode as a click does: an index beyond the last gives 0.
    void setMode(uint32_t mode);
    uint32_t mode() const { return *modeIndex; }
    // The ids of the buttons in mode order.
    const vector<int>& buttonIds() const { return ids; }
    const string& label() const { return labelText; }

    // IValue
    void* value() override { return modeIndex; }
    void addListener(EventListener* listener) override;
    void removeListener(EventListener* listener) override;
    // IView: no label and no widget (the rest as every widgetless view answers).
    using WidgetlessView::load;
    void show() override {}
    void hide() override {}
    // IPersistent
    void load(IMessage* record) override;
    void save(IMessage* record, unsigned flags) override;

private:
    void onClick(IEvent* event);
    void showOffered(uint32_t mode, bool visible);

    uint32_t* modeIndex;
    string labelText;
    Reference<IModeButtons> buttons;
    vector<int> ids;
    ViewListeners listeners;
    Reference<EventListener> click;
};
