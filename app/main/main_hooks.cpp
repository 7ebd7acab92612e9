#include "app/main/main_hooks.h"

void showPostLoginNotices(IWindow*)
{}
void promptRouterPasswordChange(const nv::message&)
{}
void registerConsoleProvider()
{}
void unregisterConsoleProvider()
{}
void attachFlowscopeActivation()
{}
void startRouterClock()
{}
void stopRouterClock()
{}
void routerClockNotification(const nv::message&)
{}
uint32_t routerClockUptime()
{
    return 0;
}
uint64_t routerClockBootTime()
{
    return 0;
}
int32_t routerClockGmtOffset()
{
    return 0;
}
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
