/*
 * Sends requests to open a producer's window or an object's comment window through two function
 * pointers that can be replaced at run time. Both start at a default and go back to it when set to
 * null, so the open functions call them without a test.
 */
#include "api/tablepane/window_opener.h"

#include "api/object/object.h"
#include "foundation/stream.h"
#ifdef _WIN32
#include "vuz/winmgr/window_manager.h"
#endif

namespace {

// The default: the window manager, once the shell has started it.
void logProducer(IWindowProducer* producer, void* context)
{
#ifdef _WIN32
    // Asked on each call, so windows open as soon as the manager runs, without installing another
    // opener.
    if (isWindowManagerRunning()) {
        openWindow(producer, context);
        return;
    }
#else
    (void)context;
#endif
    cout << "INF: no window manager to open a window of type " << (producer ? producer->getType() : string())
         << endl;
}

void logComment(IObject*)
{
    cout << "INF: no comment window installed" << endl;
}

ProducerWindowOpener producerOpener = logProducer;
CommentWindowOpener commentOpener = logComment;

}  // namespace

void setProducerWindowOpener(ProducerWindowOpener opener)
{
    producerOpener = opener ? opener : logProducer;
}

void setCommentWindowOpener(CommentWindowOpener opener)
{
    commentOpener = opener ? opener : logComment;
}

void openProducerWindow(IWindowProducer* producer, void* context)
{
    if (producer)
        producerOpener(producer, context);
}

void openCommentWindow(IObject* object)
{
    if (object)
        commentOpener(object);
}
