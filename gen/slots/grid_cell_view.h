#pragma once
// GridCellView: one element of a list of numbers edited in a cell of an object grid
// ("gridmultinumber"). The inner view edits a copy of the element, never the element
// in place: every unpack may move the list's storage, and an element beyond the list's
// count has no storage at all. Load copies the element in (the default element when
// the list is shorter); commit writes it back, growing the list to reach it only when
// the user typed a new value there (an untouched cell's text read back may differ
// from the default it showed, and must not add elements the router never had).
#include <stdint.h>

#include "foundation/export.h"
#include "foundation/vector.h"
#include "vuz/view/view.h"

class RUVELO_EXPORT GridCellView : public IView {
public:
    // `inner` edits `*cell()`; made by the caller over that address.
    GridCellView(vector<unsigned int>* list, uint32_t index, uint32_t defaultElement);
    ~GridCellView() override;
    void setInner(IView* view) { inner = view; }
    uint32_t* cell() { return &shown; }
    IView* innerView() { return inner.get(); }
    uint32_t index() const { return at; }

    void* cast(unsigned id) override;
    void* value() override { return &shown; }
    void addListener(EventListener* l) override;
    void removeListener(EventListener* l) override;
    IWindow* createLabel() override;
    IWindow* createWidget(IWindow* label) override;
    void load() override;
    void commit() override;
    bool update() override;
    void fetch() override;
    bool isModified() override;
    void enable() override;
    void disable() override;
    bool isEnabled() override;
    void show() override;
    void hide() override;
    bool isVisible() override;
    bool isValid() override;
    void errorText(string& caption, string& text) override;
    bool startResolve(EventListener* done) override;
    void cancelResolve() override;

private:
    vector<unsigned int>* list;
    uint32_t at;
    uint32_t fallback;
    uint32_t shown;   // what the inner view edits
    uint32_t loaded;  // what load put there
    Reference<IView> inner;
};
