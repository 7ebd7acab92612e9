// The dashboard of the main window and its built-in applets: the router's time, date,
// load, free memory and uptime, each following a field of the clock or the
// system-resource object as the router clock keeps it.
#include "api/container/object_holder.h"
#include "api/dashboard/dashboard.h"
#include "api/object/object.h"
#include "app/clock/dashboard_applets.h"
#include "app/main/main_hooks.h"
#include "gen/slots/slot.h"
#include "gen/type/ctype.h"
#include "vuz/convertor/composite.h"
#include "vuz/convertor/convertor.h"
#include "vuz/menu/menu.h"

namespace {
const uint32_t kClockPath[] = {24, 0, 0xFFFFFFFF};
const uint32_t kResourcePath[] = {24, 2, 0xFFFFFFFF};

struct Applets {
    Reference<Dashboard> dashboard;
    vector<string> names;  // in the order offered: "Add " entries 10002 upwards
};

Applets& applets()
{
    // Built on the first call and shared by every function below, so they all see the same
    // dashboard and names.
    static Applets a;
    return a;
}

IObject* objectAt(const uint32_t* path)
{
    ObjectHolder* h = getObjectHolder(path);
    return h ? h->getObject() : nullptr;
}
}  // namespace

IWindow* createMainDashboard()
{
    Applets& a = applets();
    a.dashboard = createDashboard();
    // Names left from an earlier dashboard would push the new menu numbers up.
    a.names.clear();
    return a.dashboard.get();
}

Dashboard* mainDashboard()
{
    return applets().dashboard.get();
}

bool addMonitorApplet(const string& label, IObject* object, const char* slotName)
{
    // A null object, an unknown slot or a missing dashboard ends in false before anything is
    // offered, so callers may pass objectAt's result unchecked.
    CType* type = object ? object->getCType() : nullptr;
    Slot* slot = type ? type->slot(slotName) : nullptr;
    if (!slot || !applets().dashboard)
        return false;
    Reference<IConvertor> convertor(slot->convertor());
    if (!convertor)
        return false;
    if (slot->postfix && slot->postfix[0])
        convertor = postfixConvertor(convertor, string(slot->postfix));
    // Only the applet's own text gets the colon ("CPU:"); the dashboard and the menu keep the
    // plain label.
    string shown(label);
    shown += ":";
    addToDashboard(monitorApplet(shown, object, slot->getMbr(), convertor), label);
    applets().names.push_back(label);
    return true;
}

void addDashboardApplets(IMenu* menuBar)
{
    Applets& a = applets();
    if (!a.dashboard)
        return;
    // Either may be null; its applets are then left out and later ones move up. Without the clock,
    // "CPU" is names[0] and gets 10002 instead of 10004.
    IObject* clock = objectAt(kClockPath);
    IObject* resource = objectAt(kResourcePath);
    addMonitorApplet(string("Time"), clock, "Time");
    addMonitorApplet(string("Date"), clock, "Date");
    addMonitorApplet(string("CPU"), resource, "CPU Load");
    addMonitorApplet(string("Memory"), resource, "Free Memory");
    addMonitorApplet(string("Uptime"), resource, "Uptime");
    // The applets are offered by now, so a missing menu bar costs only the menu.
    if (!menuBar)
        return;
    Reference<IMenu> menu(createPopupMenu());
    // Covers the names offered so far; an applet offered after this gets no item here.
    for (uint32_t i = 0; i < a.names.size(); ++i) {
        string text("Add ");
        text += a.names[i];
        menu->addItem((int)(DASHBOARD_MENU_FIRST + i), text, false);
    }
    menuBar->addItem(DASHBOARD_MENU_ID, string("Dashboard"), menu.get());
}

void addDashboardApplet(unsigned index)
{
    // The index goes on unchanged: DASHBOARD_MENU_FIRST is not taken off here.
    if (Dashboard* d = applets().dashboard.get())
        d->addApplet(index);
}

void removeDashboardApplets()
{
    Dashboard* d = applets().dashboard.get();
    // Takes the first window each time and asks for the count again, since each removal shortens
    // the list being walked.
    while (d && d->shownCount() > 0)
        d->removeApplet(d->shownWindow(0));
}

// The flags argument is ignored; DASHBOARD_SAVE_FLAGS is passed whatever the caller gives.
void saveDashboard(IMessage* record, unsigned)
{
    if (Dashboard* d = applets().dashboard.get())
        d->save(record, DASHBOARD_SAVE_FLAGS);
}

void loadDashboard(IMessage* record)
{
    // Without a dashboard the record is left unread, so createMainDashboard has to come first.
    if (Dashboard* d = applets().dashboard.get())
        d->load(record);
}
