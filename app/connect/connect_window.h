#pragma once
// The connect window: the first window of a program started without a ready
// session. Start-up makes it, loads the settings and gives it the start message.
#include "api/message/message.h"
#include "foundation/export.h"

class IWindow;

// A new connect window, created but not yet shown (start-up shows it when it
// restores its placement).
RUVELO_EXPORT IWindow* createConnectWindow();
// A new connect window, built but not created: start-up's. applyConnectStartMessage
// then loads its saved form, creates it and places it hidden (at the start message's
// position when it has one).
RUVELO_EXPORT IWindow* buildConnectWindow();
// Fills the form from the start message and, when it names router, login and
// password (and does not forbid it), connects by itself: a window that is not created
// yet connects before it is created, one already created on the next turn.
RUVELO_EXPORT void applyConnectStartMessage(IWindow* window, const nv::message& start);
