#pragma once
// How a graph writes its values (legend, crosshair label). The convertor family is
// not in the tree yet: graphs take this one-operation formatter, which a convertor
// adapter can implement when it lands.
#include <stdint.h>

#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/string.h"

class RUVELO_EXPORT IGraphFormat : public virtual IBase {
public:
    ~IGraphFormat() override;
    virtual string format(uint64_t value) = 0;
};

// Unsigned decimal followed by the postfix text (count zero).
RUVELO_EXPORT IGraphFormat* createNumberGraphFormat(string const& postfix);
// Bits per second in decimal steps: "1999 bps", "2.0 kbps", "1999.9 Mbps", "4.2 Gbps"
// (digits cut, not rounded; count zero).
RUVELO_EXPORT IGraphFormat* createBitrateGraphFormat();
