#pragma once
// One character cell of the terminal: a UTF-16 code unit and its attribute.
#include <stdint.h>

// The attribute of a cell; only the low 16 bits carry meaning:
//   bits 0-1   style: 0 normal, 1 bold, 2 underline
//   bit 2      bright: the foreground takes the bright half of the palette
//   bit 3      reverse: foreground and background swap when painted
//   bits 4-7   foreground colour index 0-7
//   bits 8-11  background colour index 0-7, 15 = the default background
//   bits 12-15 unused; resetting to the default leaves them as they were
typedef uint32_t TerminalAttribute;

enum : uint32_t {
    TATTR_STYLE_MASK = 0x3,
    TATTR_STYLE_NORMAL = 0,
    TATTR_STYLE_BOLD = 1,
    TATTR_STYLE_UNDERLINE = 2,
    TATTR_BRIGHT = 0x4,
    TATTR_REVERSE = 0x8,
    TATTR_FOREGROUND_SHIFT = 4,
    TATTR_FOREGROUND_MASK = 0xF0,
    TATTR_BACKGROUND_SHIFT = 8,
    TATTR_BACKGROUND_MASK = 0xF00,
    TATTR_BACKGROUND_DEFAULT = 15,
    // The bits the default attribute sets: everything below bit 12.
    TATTR_RESET_MASK = 0xFFF,
};

// Style normal, bright and reverse clear, foreground 0, default background.
const TerminalAttribute TERMINAL_DEFAULT_ATTRIBUTE = TATTR_BACKGROUND_DEFAULT << TATTR_BACKGROUND_SHIFT;

inline uint32_t terminalForeground(TerminalAttribute a)
{
    return (a & TATTR_FOREGROUND_MASK) >> TATTR_FOREGROUND_SHIFT;
}
inline uint32_t terminalBackground(TerminalAttribute a)
{
    return (a & TATTR_BACKGROUND_MASK) >> TATTR_BACKGROUND_SHIFT;
}

struct TerminalCell {
    uint16_t character;
    TerminalAttribute attribute;

    TerminalCell() : character(' '), attribute(TERMINAL_DEFAULT_ATTRIBUTE) {}
    TerminalCell(uint16_t character, TerminalAttribute attribute) : character(character), attribute(attribute)
    {}
    bool operator==(const TerminalCell& o) const
    {
        return character == o.character && attribute == o.attribute;
    }
};
