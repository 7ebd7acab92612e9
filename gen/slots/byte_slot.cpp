/*
 * Keeps a slot's value as one byte at the slot's offset inside a record the caller supplies.
 */
#include "gen/slots/byte_slot.h"

member AByteSlot::getMbr()
{
    return member(offset, mbr_type_generic(1));
}

void AByteSlot::ctor(void* record)
{
    static_cast<unsigned char*>(record)[offset] = start;
}

void AByteSlot::copy(void* record, const void* source)
{
    static_cast<unsigned char*>(record)[offset] = static_cast<const unsigned char*>(source)[offset];
}

uint8_t AByteSlot::valueIn(const void* record) const
{
    return static_cast<const unsigned char*>(record)[offset];
}

// Without a record the text is empty, neither "yes" nor "no"; any nonzero byte, 2 included, reads
// "yes".
string AByteSlot::valueText(const void* record)
{
    if (!record)
        return string();
    return string(valueIn(record) ? "yes" : "no");
}

ValueKind AByteSlot::valueKind() const
{
    return ValueKind::plain(1);
}
