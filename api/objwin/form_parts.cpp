// The destructors of the form's interfaces, in one place for both builds.
#include "api/objwin/form_rows.h"
#include "api/objwin/object_grid.h"
#include "api/objwin/view_host.h"

IViewHost::~IViewHost()
{}
IFormRows::~IFormRows()
{}
IGroupHeader::~IGroupHeader()
{}
ObjectGrid::~ObjectGrid()
{}
