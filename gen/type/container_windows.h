#pragma once
// The windows the container kinds open, made by what the program installs
// (installContainerWindows, with the map windows): the engine's own tests and the host
// build install none or their own, and a container then opens no window.
#include "api/message/message.h"
#include "foundation/export.h"
#include "foundation/listener.h"
#include "foundation/string.h"

class IWindow;
class IObject;
class CSetup;
class CAction;
class CQuery;
class CDoit;
class ObjectAction;
class ObjectQuery;

struct ContainerWindowMakers {
    // The setup wizard over the container's setup manager, its form filled.
    IWindow* (*setupWindow)(CSetup* container);
    // The action window of an action, its request and reply forms filled.
    IWindow* (*actionWindow)(CAction* container, ObjectAction* action);
    // The query window of a query, with its form, result columns and status fields.
    IWindow* (*queryWindow)(CQuery* container, ObjectQuery* query);
    // The doit window of an object.
    IWindow* (*doitWindow)(CDoit* container, IObject* object);
    // A yes/no question; the listener hears only a yes.
    void (*askQuestion)(const string& title, const string& text, EventListener* onYes);
};

// Installs the makers (copied); a null field keeps that kind without windows.
RUVELO_EXPORT void setContainerWindowMakers(const ContainerWindowMakers& makers);
RUVELO_EXPORT const ContainerWindowMakers& containerWindowMakers();

// What a "termopen" container hands its object to, packed: the terminal window. Until
// the program installs one, opening a terminal is logged and opens nothing.
typedef void (*TerminalWindowOpener)(const nv::message& request);
RUVELO_EXPORT void setTerminalWindowOpener(TerminalWindowOpener opener);
