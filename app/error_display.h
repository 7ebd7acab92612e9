#pragma once
// The one way a failed router request is shown: a message box titled "Halvenix
// RuVelo Error" that names the operation, describes the error and gives its code.
#include "api/message/message.h"
#include "app/error_text.h"
#include "foundation/export.h"
#include "foundation/string.h"

class IMessageBox;

// A box with that title and text and no listener.
RUVELO_EXPORT IMessageBox* showError(string const& title, string const& text);
// Shows "operation - description (code)" when the reply is an error; else nothing
// (null).
RUVELO_EXPORT IMessageBox* showError(string const& operation, nv::message const& reply);

// How the boxes are made (tests put a recorder here); null restores the real box.
typedef IMessageBox* (*ErrorBoxMaker)(string const& title, string const& text);
RUVELO_EXPORT void setErrorBoxMaker(ErrorBoxMaker maker);
