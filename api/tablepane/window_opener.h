#pragma once
// Where the table pane opens windows: an object's own window (the window manager's
// openWindow, as soon as the window manager runs) and an object's comment window (the
// shell installs it). Until then an open is logged and nothing shows, so the pane works
// without either.
#include "foundation/export.h"

class IObject;
class IWindowProducer;

typedef void (*ProducerWindowOpener)(IWindowProducer* producer, void* context);
typedef void (*CommentWindowOpener)(IObject* object);

// Null restores the default (a log line).
RUVELO_EXPORT void setProducerWindowOpener(ProducerWindowOpener opener);
RUVELO_EXPORT void setCommentWindowOpener(CommentWindowOpener opener);

RUVELO_EXPORT void openProducerWindow(IWindowProducer* producer, void* context);
RUVELO_EXPORT void openCommentWindow(IObject* object);
