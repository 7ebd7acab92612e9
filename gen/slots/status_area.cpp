/*
 * Hands a form to the installed finder; without a form or finder, gives null.
 */
#include "gen/slots/status_area.h"

namespace {
StatusAreaFinder finder = nullptr;
}

IFormStatusArea::~IFormStatusArea()
{}

void setStatusAreaFinder(StatusAreaFinder f)
{
    finder = f;
}

IFormStatusArea* formStatusArea(IViewHost* form)
{
    return finder && form ? finder(form) : nullptr;
}
