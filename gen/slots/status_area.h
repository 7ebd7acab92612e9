#pragma once
// The status area of the window behind a form: where "statusbar" fields and an
// enumeration with "selector" show instead of form rows. The windows answer it through
// a finder the window code installs; a form without one has no status area.
#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/string.h"

class IConvertor;
class IView;
class IViewHost;

class RUVELO_EXPORT IFormStatusArea : public virtual IBase {
public:
    ~IFormStatusArea() override;
    // A field showing the value through the convertor, `width` characters wide; an
    // optional value shows nothing while unset.
    virtual void addField(void* value, IConvertor* convertor, bool optional, int width) = 0;
    // An editor of its own in the status area, registered in the form under the name,
    // with the text behind it.
    virtual void addView(const string& name, IView* view, const string& text) = 0;
};

// The status area of the form's window (count 0), or null when it has none.
typedef IFormStatusArea* (*StatusAreaFinder)(IViewHost* form);
RUVELO_EXPORT void setStatusAreaFinder(StatusAreaFinder finder);
RUVELO_EXPORT IFormStatusArea* formStatusArea(IViewHost* form);
