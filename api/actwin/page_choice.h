#pragma once
// Which page a page switcher shows: a page is active while its object's packer reads
// true from the page field; the switcher keeps the page on screen while it stays
// active, or when the user chose it while it was inactive, and otherwise moves to the
// first active page. Platform-free, so the rule is checked without a display.
#include <stdint.h>

#include <vector>

#include "api/object/object.h"
#include "foundation/export.h"

// True when the object's packer reads true from the page field (a page without an
// object, or whose packer has no such field, is never active).
RUVELO_EXPORT bool isPageActive(IObject* object);

class RUVELO_EXPORT PageChoice {
public:
    PageChoice() : selected(-1), chosenWhileActive(false) {}

    // Appends a page (its object may be null); returns its index.
    int addPage(IObject* object);
    unsigned pageCount() const { return static_cast<unsigned>(objects.size()); }
    IObject* objectAt(int index) const;
    int getSelected() const { return selected; }
    bool wasChosenWhileActive() const { return chosenWhileActive; }

    // The page shown from now on (the combo box chose it): remembers whether it was
    // active at that moment.
    void choose(int index);
    // The page the rule moves to, or -1 when the shown page stands (or none is active).
    int pageToSelect() const;

private:
    std::vector<Reference<IObject>> objects;
    int selected;
    bool chosenWhileActive;
};
