/*
 * Gives the dashboard's applet and settings hooks empty bodies.
 */
#include "app/main/main_hooks.h"

void addDashboardApplets(IMenu*)
{}
void addDashboardApplet(unsigned)
{}
void removeDashboardApplets()
{}
void saveDashboard(IMessage*, unsigned)
{}
void loadDashboard(IMessage*)
{}
