#pragma once
// The model of a graph over a history array that the router sends as one field of an
// object: samples follow each other, each as (lines + 1) numbers, the sample's time (an
// uptime second) and one value per line.
//
// In the extended form a sample with a negative value among its values is followed by
// a second block of (lines + 1) numbers, and each negative value v stands for the
// 62-bit value ((v AND 0x7FFFFFFF) << 31) OR the number at the same position of the
// second block. Only complete samples count: a sample cut short at the end of the
// array, its second block included, is not shown.
//
// The model keeps its own copy of the numbers: the object's record that held them may
// be replaced by an update at any time. Whoever sees the update hands the new numbers
// over with setNumbers.
#include <stdint.h>

#include "foundation/export.h"
#include "foundation/vector.h"
#include "vuz/convertor/convertor.h"
#include "vuz/graph/graph_model.h"

class RUVELO_EXPORT IArrayGraphModel : public IGraphModel {
public:
    ~IArrayGraphModel() override;
    virtual void setNumbers(vector<int32_t> const& numbers) = 0;
    // The number of complete samples.
    virtual unsigned getSampleCount() = 0;
};

// base is added to every value; a fixed maximum of 0 means the maximum is computed
// (the largest value rounded up to 32 x 2^k).
RUVELO_EXPORT IArrayGraphModel* createArrayGraphModel(vector<int32_t> const& numbers, unsigned lines,
                                                      IConvertor* convertor, uint64_t base,
                                                      uint64_t fixedMaximum, bool extended);
