#pragma once
// The "Columns" window of a table: one check box per user column (not "Comment"), in
// the order of their names, with "OK" and "Cancel" below. OK shows and hides the columns
// as ticked (their default visibility stays); typing on a box or button moves the focus
// to the first column whose name starts with what was typed (blanks in the names and
// case ignored; a pause over a second starts afresh).
//
// It is the window manager's producer of that window: the table makes one on first use
// and keeps it until the window is destroyed, so opening it again brings the window
// forward. Untyped, so the window manager remembers no placement for it.
#include <stdint.h>

#include <vector>

#include "api/object/object.h"
#include "foundation/listener.h"

class TableWindow;
class IMDIPane;
class ICheckBox;
class IToolbar;

class RUVELO_EXPORT ColumnChooser : public IWindowProducer {
public:
    explicit ColumnChooser(TableWindow* table);
    ~ColumnChooser() override;

    // 110 answers the producer; every other id is the pane's (the window cast gives it).
    void* cast(unsigned id) override;
    IWindow* createWindow() override;
    IWindow* createWindowFor(void* context) override;
    string getType() override;
    string getSubtype() override;
    uint32_t getProducerID() override;

    // For tests: the pane, the listed columns' boxes in order and their column indexes.
    IWindow* pane();
    uint32_t boxCount() const { return static_cast<uint32_t>(boxes.size()); }
    ICheckBox* box(uint32_t i) const { return i < boxes.size() ? boxes[i].box : nullptr; }
    uint32_t columnOf(uint32_t i) const { return i < boxes.size() ? boxes[i].column : 0; }
    IToolbar* toolbar() const { return buttons; }
    // The type-ahead's clock (milliseconds); tests set their own.
    typedef uint64_t (*TickFunction)();
    void setTickFunction(TickFunction f) { tick = f; }
    // A character typed on a box or button.
    void typed(char c);

private:
    struct Listed {
        ICheckBox* box;  // a child of the pane
        uint32_t column;
        string name;
    };
    void onToggle(IEvent* event);
    void onButton(IEvent* event);
    void onChar(IEvent* event);
    void onPaneDestroyed(IEvent* event);
    void close();

    TableWindow* table;  // held
    IMDIPane* mdiPane;   // held
    IToolbar* buttons;   // a child of the pane
    std::vector<Listed> boxes;
    Reference<EventListener> toggleListener, buttonListener, charListener, destroyListener;
    string typedText;
    uint64_t lastKey;
    TickFunction tick;
};
