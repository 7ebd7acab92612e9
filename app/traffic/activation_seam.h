#pragma once
// The table widget lives in the Windows build only: the slot reaches its activation
// listener through this function, which the host build has as a no-op.
class EventListener;
class ITablePane;

void listenForActivation(ITablePane* pane, EventListener* listener);
