#pragma once
// Indicators that tables show for object states: a letter or an icon with a
// description. Made once per kind and shared by their creators.
#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/geometry.h"
#include "foundation/string.h"

class IDC;
class IIcon;

class RUVELO_EXPORT IFlag : public virtual IBase {
public:
    ~IFlag() override;
    // Draws the indicator at the point; returns the width it took.
    virtual int draw(IDC* dc, Point const& p) = 0;
    virtual string getText() = 0;
    // The letter's colour: the caller sets it before draw (the flag does not).
    virtual Color getColor() = 0;
    virtual char getLetter() = 0;
    virtual string getLabel() = 0;
    virtual int getTag() = 0;
};

// A letter indicator; letter 0 draws nothing.
RUVELO_EXPORT IFlag* createFlag(char letter, string const& description, Color const& colour, int tag);
// An icon indicator of the given width; holds the icon.
RUVELO_EXPORT IFlag* createFlag(IIcon* icon, unsigned width, string const& description);
