/*
 * Draws small state indicators and describes them in text, through two private kinds behind one
 * interface: a letter measured when drawn, or an icon with a preset width. The factory overloads
 * pick the kind, and a flag's fields never change after construction.
 */
#include "vuz/gdi/flag.h"

#include "vuz/gdi/dc.h"
#include "vuz/gdi/icon.h"

IFlag::~IFlag()
{}

namespace {

class LetterFlag : public IFlag {
public:
    LetterFlag(char letter, string const& description, Color const& colour, int tag)
        : letter(letter), description(description), colour(colour), tag(tag)
    {}
    int draw(IDC* dc, Point const& p) override
    {
        if (!letter || !dc)
            return 0;
        // The explicit length of 1 is needed because a lone char has no terminating zero.
        dc->textOut(p.x, p.y, &letter, 1);
        return dc->getCharWidth(letter);
    }
    string getText() override { return description; }
    Color getColor() override { return colour; }
    char getLetter() override { return letter; }
    // Letter 'A' with "Busy" gives "A - Busy", and with an empty description just "A"; letter 0
    // gives an empty label even when a description is set.
    string getLabel() override
    {
        if (!letter)
            return string();
        string label(1, letter);
        if (description.empty())
            return label;
        label += " - ";
        label += description;
        return label;
    }
    int getTag() override { return tag; }

private:
    char letter;
    string description;
    Color colour;
    int tag;
};

class IconFlag : public IFlag {
public:
    IconFlag(IIcon* icon, unsigned width, string const& description)
        : icon(icon), width(width), description(description)
    {}
    int draw(IDC* dc, Point const& p) override
    {
        if (dc && icon)
            dc->drawIcon(p, icon, 0);
        // The width given at creation, returned even when a null dc or icon meant nothing was
        // drawn.
        return (int)width;
    }
    string getText() override { return description; }
    Color getColor() override { return Color(); }
    char getLetter() override { return ' '; }
    string getLabel() override { return description; }
    int getTag() override { return 0; }

private:
    Reference<IIcon> icon;
    unsigned width;
    string description;
};

}  // namespace

IFlag* createFlag(char letter, string const& description, Color const& colour, int tag)
{
    return new LetterFlag(letter, description, colour, tag);
}

IFlag* createFlag(IIcon* icon, unsigned width, string const& description)
{
    return new IconFlag(icon, width, description);
}
