#pragma once
// The values behind a graph: one or more lines, each with a value per sample index
// (an uptime second of the router), and how values and times are written.
#include <stdint.h>

#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/geometry.h"
#include "foundation/string.h"

// getValue's answer where a line has no value at that sample.
const uint64_t GRAPH_NONE = 0xFFFFFFFFFFFFFFFFull;

class RUVELO_EXPORT IGraphModel : public virtual IBase {
public:
    ~IGraphModel() override;
    virtual unsigned getLineCount() = 0;
    // left = the first sample index, right = one past the last; top and bottom 0.
    virtual Rect getRange() = 0;
    // What bars are scaled to.
    virtual uint64_t getMaximum() = 0;
    virtual void setHistory(unsigned count) = 0;
    // GRAPH_NONE for no value (also outside the lines or the range).
    virtual uint64_t getValue(unsigned line, unsigned index) = 0;
    virtual string formatValue(uint64_t value) = 0;
    virtual string formatTime(unsigned index) = 0;
    virtual void setValue(unsigned line, unsigned index, uint64_t value) = 0;
};
