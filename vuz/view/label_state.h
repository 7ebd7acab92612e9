#pragma once
// The label state: the text colour of a field's label tells the state of the views
// attached to it. Grey while every view is disabled, red while a content is not
// acceptable, blue while the user changed a value, the normal text colour otherwise.
// Several views may share one label; each holds the index of its entry.
#include <stdint.h>

#include "foundation/base.h"
#include "foundation/export.h"

// States of one entry.
enum LabelEntryState : uint32_t {
    LABEL_SHOWN = 0,            // shows the value, acceptable
    LABEL_CHANGED = 1,          // changed by the user, acceptable
    LABEL_CHANGED_INVALID = 2,  // changed by the user, not acceptable
    LABEL_SHOWN_INVALID = 3,    // shows the value, whose text is not acceptable
    LABEL_NOT_A_CHOICE = 4,     // shows a value that is not among the choices
};

// The colour a label shows; the window side maps it to system colours and RGB.
enum LabelColour : uint32_t {
    LABEL_COLOUR_GREY = 0,  // COLOR_GRAYTEXT
    LABEL_COLOUR_TEXT = 1,  // COLOR_WINDOWTEXT
    LABEL_COLOUR_BLUE = 2,  // (0, 0, 255)
    LABEL_COLOUR_RED = 3,   // (255, 0, 0)
};

class RUVELO_EXPORT ILabelState : public virtual IBase {
public:
    ~ILabelState() override;
    virtual void enable() = 0;
    virtual void disable() = 0;
    virtual bool isEnabled() = 0;
    virtual uint32_t addView() = 0;
    virtual void setState(uint32_t index, uint32_t state) = 0;
    virtual bool isModified(uint32_t index) = 0;
    virtual bool isInvalid(uint32_t index) = 0;
    virtual bool isUntouched(uint32_t index) = 0;
};

// The state machine of a label; subclasses paint the colour it asks for. The count
// starts at -1, so a label without an enabled view is grey.
class RUVELO_EXPORT LabelStateCore : public ILabelState {
public:
    LabelStateCore();
    ~LabelStateCore() override;
    void* cast(unsigned id) override;
    void enable() override;
    void disable() override;
    bool isEnabled() override;
    uint32_t addView() override;
    void setState(uint32_t index, uint32_t state) override;
    bool isModified(uint32_t index) override;
    bool isInvalid(uint32_t index) override;
    bool isUntouched(uint32_t index) override;

    LabelColour colour() const;
    int32_t enableCount() const { return count; }
    uint32_t entryCount() const;

protected:
    virtual void recolour(LabelColour colour) = 0;

private:
    void recolourNow() { recolour(colour()); }
    uint32_t entry(uint32_t index) const;

    struct States;
    States* states;
    int32_t count;
};
