#pragma once
// The model of a live graph: one value per line and sample arrives as the router's
// uptime advances; the oldest samples drop out past the history (at least 300).
#include "foundation/export.h"
#include "foundation/string.h"
#include "vuz/convertor/convertor.h"
#include "vuz/graph/graph_model.h"

const unsigned GRAPH_MIN_HISTORY = 300;

RUVELO_EXPORT IGraphModel* createSlidingGraphModel(unsigned lines, IConvertor* convertor);
// Values written as 64-bit numbers followed by the text.
RUVELO_EXPORT IGraphModel* createSlidingGraphModel(unsigned lines, string const& postfix);
// Values written as bit rates.
RUVELO_EXPORT IGraphModel* createDataRateGraphModel(unsigned lines);
