/*
 * Builds text events, directly or on the heap.
 */
#include "api/terminal/text_event.h"

TextEvent::TextEvent(const string& text) : text(text)
{}

TextEvent::~TextEvent()
{}

TextEvent* createTextEvent(const string& text)
{
    // Returned with no reference taken on it here.
    return new TextEvent(text);
}
