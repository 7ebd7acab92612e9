/*
 * Holds the page objects and the index of the shown page, and works out from each object's page
 * field whether another page should come up. pageToSelect only answers; the caller makes the move
 * by calling choose.
 */
#include "api/actwin/page_choice.h"

bool isPageActive(IObject* object)
{
    unsigned char active = 0;
    return object && object->getValue(OBJ_VALUE_PAGE, &active) && active != 0;
}

int PageChoice::addPage(IObject* object)
{
    objects.push_back(Reference<IObject>(object));
    return static_cast<int>(objects.size()) - 1;
}

IObject* PageChoice::objectAt(int index) const
{
    if (index < 0 || index >= static_cast<int>(objects.size()))
        return nullptr;
    return objects[index];
}

void PageChoice::choose(int index)
{
    if (index < 0 || index >= static_cast<int>(objects.size()))
        return;
    selected = index;
    chosenWhileActive = isPageActive(objects[index]);
}

int PageChoice::pageToSelect() const
{
    // A page chosen while inactive stays until the next choose. One chosen while active gives way
    // once its field turns false: with page 0 shown and now inactive, and page 2 the first active
    // one, the result is 2.
    if (selected >= 0 && (!chosenWhileActive || isPageActive(objects[selected])))
        return -1;
    for (size_t i = 0; i < objects.size(); i++)
        if (isPageActive(objects[i]))
            return static_cast<int>(i) == selected ? -1 : static_cast<int>(i);
    return -1;
}
