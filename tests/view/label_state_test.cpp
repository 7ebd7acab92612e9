// The label state's colour rules and entry queries.
#include <gtest/gtest.h>

#include "vuz/view/label_state.h"

namespace {

// Stands in for a drawn label by overriding the recolour hook: it counts the repaints and keeps
// the last colour. The tests can thus tell a state that was only stored from one that was also
// painted.
class RecordingLabel : public LabelStateCore {
public:
    int recolours = 0;
    LabelColour last = LABEL_COLOUR_GREY;

protected:
    void recolour(LabelColour c) override
    {
        ++recolours;
        last = c;
    }
};

TEST(LabelState, StartsGreyAndFollowsEnableCount)
{
    Reference<RecordingLabel> l(new RecordingLabel);
    EXPECT_FALSE(l->isEnabled());
    EXPECT_EQ(LABEL_COLOUR_GREY, l->colour());
    uint32_t a = l->addView();  // -1 -> 0: recoloured
    uint32_t b = l->addView();
    EXPECT_EQ(0u, a);
    EXPECT_EQ(1u, b);
    EXPECT_EQ(1, l->recolours);
    EXPECT_EQ(LABEL_COLOUR_TEXT, l->last);
    // A label shared by two views stays coloured until both are disabled.
    l->disable();
    // Two views brought the count to 1, so the first disable only takes it to 0 and nothing is
    // repainted. The next one crosses to -1 and paints grey, and enabling crosses back to 0.
    EXPECT_EQ(1, l->recolours);
    EXPECT_TRUE(l->isEnabled());
    l->disable();
    EXPECT_EQ(2, l->recolours);
    EXPECT_EQ(LABEL_COLOUR_GREY, l->last);
    l->enable();
    EXPECT_EQ(3, l->recolours);
    EXPECT_EQ(LABEL_COLOUR_TEXT, l->last);
}

TEST(LabelState, SetStateRecoloursOnlyOnChangeAndWhileEnabled)
{
    Reference<RecordingLabel> l(new RecordingLabel);
    uint32_t i = l->addView();
    // Taken after addView, which itself recolours, so that only the effect of setState is
    // measured.
    int before = l->recolours;
    l->setState(i, LABEL_CHANGED);
    EXPECT_EQ(before + 1, l->recolours);
    EXPECT_EQ(LABEL_COLOUR_BLUE, l->last);
    l->setState(i, LABEL_CHANGED);  // 1 -> 1: nothing
    EXPECT_EQ(before + 1, l->recolours);
    l->disable();  // grey now
    int grey = l->recolours;
    l->setState(i, LABEL_SHOWN_INVALID);  // stored, not painted
    EXPECT_EQ(grey, l->recolours);
    EXPECT_EQ(LABEL_COLOUR_GREY, l->last);
    l->enable();
    // Enabling paints from the stored state, so the one set while the label was grey is not lost.
    EXPECT_EQ(LABEL_COLOUR_RED, l->last);
}

TEST(LabelState, RedWinsOverBlueInAnyOrder)
{
    // Two entries share one label. The first two rows swap the same pair to show that order does
    // not matter, and LABEL_NOT_A_CHOICE counts as blue until an invalid entry turns the label
    // red.
    struct Case {
        uint32_t a, b;
        LabelColour want;
    } cases[] = {
        {LABEL_CHANGED, LABEL_SHOWN_INVALID, LABEL_COLOUR_RED},
        {LABEL_SHOWN_INVALID, LABEL_CHANGED, LABEL_COLOUR_RED},
        {LABEL_NOT_A_CHOICE, LABEL_CHANGED_INVALID, LABEL_COLOUR_RED},
        {LABEL_NOT_A_CHOICE, LABEL_SHOWN, LABEL_COLOUR_BLUE},
        {LABEL_SHOWN, LABEL_CHANGED, LABEL_COLOUR_BLUE},
        {LABEL_SHOWN, LABEL_SHOWN, LABEL_COLOUR_TEXT},
    };
    for (const Case& c : cases) {
        Reference<RecordingLabel> l(new RecordingLabel);
        uint32_t a = l->addView();
        uint32_t b = l->addView();
        l->setState(a, c.a);
        l->setState(b, c.b);
        // The computed colour and the last painted one must agree, or the screen would lag behind
        // the state.
        EXPECT_EQ(c.want, l->colour()) << c.a << "," << c.b;
        EXPECT_EQ(c.want, l->last) << c.a << "," << c.b;
    }
}

TEST(LabelState, EntryQueries)
{
    // state -> modified, invalid, untouched
    struct Case {
        // Modified and untouched are not opposites: LABEL_NOT_A_CHOICE is both.
        uint32_t state;
        bool modified, invalid, untouched;
    } cases[] = {
        {LABEL_SHOWN, false, false, true},          {LABEL_CHANGED, true, false, false},
        {LABEL_CHANGED_INVALID, true, true, false}, {LABEL_SHOWN_INVALID, false, true, true},
        {LABEL_NOT_A_CHOICE, true, false, true},
    };
    Reference<RecordingLabel> l(new RecordingLabel);
    uint32_t i = l->addView();
    for (const Case& c : cases) {
        l->setState(i, c.state);
        EXPECT_EQ(c.modified, l->isModified(i)) << c.state;
        EXPECT_EQ(c.invalid, l->isInvalid(i)) << c.state;
        EXPECT_EQ(c.untouched, l->isUntouched(i)) << c.state;
    }
    // The cast must give the address of the ILabelState part, hence the static_cast before
    // comparing.
    EXPECT_EQ(static_cast<ILabelState*>(l.get()), l->cast(CAST_VIEW_208));
}

}  // namespace
