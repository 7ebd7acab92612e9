#pragma once
// The launcher's entries and groups as the rest of the program reaches them: services
// add entries, the window manager keeps the open windows in the group "Windows". The
// entries live in one process-wide root group (ordered by key, "More" always last),
// which the launcher window shows.
#include "api/launcher/menu_entry.h"
#include "foundation/export.h"
#include "foundation/listener.h"
#include "foundation/string.h"

// An entry with that text and icon whose activation sends an empty event to the listener.
// An empty text without a listener is a gap between rows.
RUVELO_EXPORT void addToLauncher(EventListener* listener, const string& text, IIcon* icon, unsigned order);
RUVELO_EXPORT void addToLauncher(IMenuEntry* entry, unsigned order);
// The root's child with that text, whatever its kind; else a new group added at the key
// (ordered by key when named "More", by text otherwise).
RUVELO_EXPORT IMenuEntry* findLauncherGroup(const string& name, unsigned order);
RUVELO_EXPORT void setLauncherEntryVisible(IMenuEntry* entry, bool visible);
// Adds the entry to the group; a group that thereby gets its first child is shown.
RUVELO_EXPORT void addEntryToLauncherGroup(IMenuEntry* entry, const string& group, unsigned order);
// Removes the entry; a group left empty is hidden.
RUVELO_EXPORT void removeFromLauncherGroup(const string& group, IMenuEntry* entry);
RUVELO_EXPORT void setLauncherGroupIcon(const string& group, IIcon* icon, unsigned order);

// The process-wide root group (made on first use) and its "More" group.
RUVELO_EXPORT IMenuEntry* getLauncherRoot();
RUVELO_EXPORT IMenuEntry* getLauncherMore();
// Fires an empty event after every change of the root's entries, for the window that
// shows them. May be null.
RUVELO_EXPORT void setLauncherChangeListener(EventListener* listener);
// Drops the root with everything in it (tests); the next use makes a new one.
RUVELO_EXPORT void resetLauncher();
