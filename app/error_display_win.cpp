/*
 * Shows errors as message boxes, all made through one replaceable function pointer; a reply that
 * is not an error opens no box.
 */
#include "app/error_display.h"

#include "vuz/msgbox/message_box.h"

namespace {
IMessageBox* realBox(string const& title, string const& text)
{
    return showMessageBox(title, text, nullptr);
}

// Not null at any time, since setErrorBoxMaker() swaps null for realBox, so showError() calls it
// unchecked.
ErrorBoxMaker boxMaker = realBox;
}  // namespace

void setErrorBoxMaker(ErrorBoxMaker maker)
{
    boxMaker = maker ? maker : realBox;
}

IMessageBox* showError(string const& title, string const& text)
{
    return boxMaker(title, text);
}

IMessageBox* showError(string const& operation, nv::message const& reply)
{
    string text;
    if (!formatErrorText(operation, reply, &text))
        return nullptr;
    return showError(string(RUVELO_ERROR_TITLE), text);
}
