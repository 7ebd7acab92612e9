/*
 * Maps bytes 96 to 127 to UTF-16 units by table lookup: 'q' (113) gives entry 17, 0x2500. Bytes
 * from 128 up come back unchanged.
 */
#include "api/terminal/line_drawing.h"

namespace {

const uint16_t table[32] = {
    0x2666, 0x2592, 'H',    'F',    'C',    'L',    0x00B0, 0x00B1,  // 96-103
    'N',    'V',    0x2518, 0x2510, 0x250C, 0x2514, 0x253C, 0x00AF,  // 104-111
    0x00AF, 0x2500, '_',    '_',    0x251C, 0x2524, 0x2534, 0x252C,  // 112-119
    0x2502, 0x2264, 0x2265, 0x00B6, 0x2260, 0x00A3, 0x2219, 0x0020,  // 120-127
};

}

uint16_t lineDrawingCharacter(uint8_t b)
{
    if (b >= 96 && b < 128)
        return table[b - 96];
    return b;
}
