// The object window of a type's object, and the form parts that need widgets; installed
// with the map windows.
#include "api/object/object.h"
#include "api/objwin/object_window.h"
#include "gen/skin.h"
#include "gen/slots/slot.h"
#include "gen/type/ctype.h"
#include "gen/type/skin_command.h"
#include "gen/windows/map_windows.h"
#include "vuz/widget/label.h"

namespace {

// The button ids of the object window the skin's commands address.
enum : int { BUTTON_OK = 1, BUTTON_CANCEL = 2, BUTTON_APPLY = 3, BUTTON_COPY = 7, BUTTON_DISABLE = 8, BUTTON_REMOVE = 9 };

// Opens the window of a type's object and lets the skin's command entries rename or blank its
// buttons. makeObjectWindow, registered by installObjectWindows, leads to CType::openObjectWindow,
// which settles whether anything may be edited before it creates the window, adjusts the buttons
// and fills the form. applySkinCommand also serves the container windows. When a skin has no
// commands, the lookup here answers with the default skin, whose own hidden flag and name then act
// as the entry.
Skin* commandEntry(Skin* skin, const char* command)
{
    if (!skin || !skin->commands)
        return getDefaultSkin();
    return skin->commands->find(command);
}

IWindow* makeSeparator()
{
    return createSeparator(false);
}

}  // namespace

// A hidden entry is expressed as an empty button text, unless force is set. For an entry that is
// hidden and named "Save", force false gives the empty text and force true gives "Save"; an entry
// that is not blanked and has no name leaves the button as it was.
void applySkinCommand(PaneWindow* window, int id, Skin* skin, const char* command, bool force)
{
    if (!window)
        return;
    Skin* entry = commandEntry(skin, command);
    if (entry->hidden && !force)
        window->setButtonText(id, string());
    else if (entry->name.length())
        window->setButtonText(id, entry->name);
}

IWindow* makeObjectWindow(CType* type, IObject* object, bool page)
{
    return type->openObjectWindow(object, page);
}

void installObjectWindows()
{
    setObjectWindowMaker(makeObjectWindow);
    setFormSeparatorMaker(makeSeparator);
    installAboutViews();
}

IWindow* CType::openObjectWindow(IObject* object, bool page)
{
    if (!object)
        return nullptr;
    if (objectTitle(object).empty())
        return nullptr;
    // Two answers are worked out: readOnlyForm governs how the fields are filled, editable how the
    // window is created. They are not opposites, since a form that may change but has no editable
    // slot leaves both false.
    bool readOnlyForm = isReadOnly(object->record());
    bool editable = false;
    if (!readOnlyForm) {
        IObjectOwner* owner = object->getOwner();
        // Only an owner that already knows its policies can forbid changes here; while they are
        // unknown the slots decide.
        if (owner && owner->policiesKnown() && !owner->canChange()) {
            readOnlyForm = true;
        } else {
            for (Slot* s : slots)
                if (s && !s->owner && !s->isReadOnly()) {
                    editable = true;
                    break;
                }
        }
    }
    Skin* s = skin ? skin : getDefaultSkin();
    // The commands are tested first because commandEntry would otherwise answer with the default
    // skin, whose hidden flag says nothing about "set".
    bool setHidden = s->commands && commandEntry(s, "set")->hidden;
    if (setHidden) {
        readOnlyForm = true;
        editable = false;
    }
    ObjectWindow* window = createObjectWindow(object, (int)formLayout, !editable, page);
    if (!window)
        return nullptr;
    if (s->commands) {
        // Force is on whenever nothing can be edited, so a hidden "set" does not blank the OK
        // button: hiding it has already turned editable off.
        applySkinCommand(window, BUTTON_OK, s, "set", !editable);
        applySkinCommand(window, BUTTON_CANCEL, s, "cancel", false);
        applySkinCommand(window, BUTTON_APPLY, s, "apply", false);
        applySkinCommand(window, BUTTON_REMOVE, s, "remove", false);
        if (setHidden) {
            window->setButtonText(BUTTON_DISABLE, string());
            window->setButtonText(BUTTON_COPY, string());
        }
    }
    fillForm(s, window, object, readOnlyForm);
    // The form shows the object's values now: an object that never changes sends no
    // notice that would fill it later.
    window->loadAll();
    return window->getFrame();
}
