/*
 * Reduces the states of several views to one label colour. A view takes its index from addView,
 * which also enables it, and reports through setState. The count is one less than the number of
 * enables in force, so with two views it runs -1, 0, 1, and the label turns grey only when both
 * are disabled.
 */
#include "vuz/view/label_state.h"

#include "foundation/assert.h"
#include "foundation/vector.h"

ILabelState::~ILabelState()
{}

struct LabelStateCore::States {
    vector<uint32_t> list;
};

LabelStateCore::LabelStateCore() : states(new States), count(-1)
{}

LabelStateCore::~LabelStateCore()
{
    delete states;
}

void* LabelStateCore::cast(unsigned id)
{
    if (id == CAST_VIEW_208)
        return static_cast<ILabelState*>(this);
    return IBase::cast(id);
}

void LabelStateCore::enable()
{
    if (count++ == -1)
        recolourNow();
}

void LabelStateCore::disable()
{
    if (count-- == 0)
        recolourNow();
}

bool LabelStateCore::isEnabled()
{
    return count >= 0;
}

uint32_t LabelStateCore::addView()
{
    states->list.push_back(LABEL_SHOWN);
    enable();
    return states->list.size() - 1;
}

uint32_t LabelStateCore::entry(uint32_t index) const
{
    ASSERT(index < states->list.size());
    if (index >= states->list.size())
        return LABEL_SHOWN;
    return states->list.begin()[index];
}

void LabelStateCore::setState(uint32_t index, uint32_t state)
{
    ASSERT(index < states->list.size());
    if (index >= states->list.size())
        return;
    // An unchanged state causes no repaint. While the label is grey the new state is just stored,
    // and the enable that lifts the count to 0 paints it.
    uint32_t& e = states->list.begin()[index];
    if (e == state)
        return;
    e = state;
    if (count >= 0)
        recolourNow();
}

bool LabelStateCore::isModified(uint32_t index)
{
    uint32_t s = entry(index);
    return s != LABEL_SHOWN && s != LABEL_SHOWN_INVALID;
}

bool LabelStateCore::isInvalid(uint32_t index)
{
    uint32_t s = entry(index);
    return s == LABEL_CHANGED_INVALID || s == LABEL_SHOWN_INVALID;
}

// LABEL_NOT_A_CHOICE counts as untouched here and as modified in isModified, so the two are not
// opposites.
bool LabelStateCore::isUntouched(uint32_t index)
{
    uint32_t s = entry(index);
    return s == LABEL_SHOWN || s == LABEL_SHOWN_INVALID || s == LABEL_NOT_A_CHOICE;
}

uint32_t LabelStateCore::entryCount() const
{
    return states->list.size();
}

LabelColour LabelStateCore::colour() const
{
    if (count < 0)
        return LABEL_COLOUR_GREY;
    bool blue = false;
    // Red wins at once, whereas blue has to wait for the end of the list: a changed entry followed
    // by an invalid one gives red.
    for (const uint32_t* s = states->list.begin(); s != states->list.end(); ++s) {
        if (*s == LABEL_CHANGED_INVALID || *s == LABEL_SHOWN_INVALID)
            return LABEL_COLOUR_RED;
        if (*s == LABEL_CHANGED || *s == LABEL_NOT_A_CHOICE)
            blue = true;
    }
    return blue ? LABEL_COLOUR_BLUE : LABEL_COLOUR_TEXT;
}
