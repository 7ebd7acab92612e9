/*
 * Shows a list field as one line by walking it with an array accessor and passing each element to
 * the element convertor. Elements are copied one at a time into a scratch buffer that the accessor
 * itself initialises and destroys. Ordering goes element by element, while the category comes from
 * the first element alone.
 */
#include "vuz/convertor/list.h"

#include "foundation/text_builder.h"

#include "vuz/convertor/display_only.h"

namespace {

// One element buffer, built and destroyed through the accessor.
class ElementBuffer {
public:
    // An element of 12 bytes gets (12 + 7) / 8 + 1 = 3 words, and the extra word keeps the array
    // non-empty even for size 0. The accessor is held as a plain pointer, so it must outlive the
    // buffer.
    explicit ElementBuffer(IArrayAccessor* accessor) : accessor(accessor)
    {
        // Whole 8-byte words, so elements holding pointers or 64-bit numbers are aligned.
        words = new uint64_t[(accessor->elementSize() + 7) / 8 + 1];
        accessor->initElement(words);
    }
    ~ElementBuffer()
    {
        accessor->destroyElement(words);
        delete[] words;
    }
    // A copy would destroy the element and free the words twice.
    ElementBuffer(const ElementBuffer&) = delete;
    ElementBuffer& operator=(const ElementBuffer&) = delete;
    void* get() { return words; }

private:
    IArrayAccessor* accessor;
    uint64_t* words;
};

class ListConvertor : public DisplayOnlyConvertor {
public:
    ListConvertor(IArrayAccessor* accessor, IConvertor* element, unsigned char onlySet)
        : accessor(accessor), element(element), onlySet(onlySet)
    {}
    string format(const void* value) override
    {
        // A list may hold thousands of elements: appending each to a string would
        // copy the whole text again every few elements.
        TextBuilder text;
        uint32_t n = accessor->count(value);
        ElementBuffer e(accessor);
        bool any = false;
        for (uint32_t i = 0; i < n; ++i) {
            accessor->get(value, i, e.get());
            if (onlySet && !element->isSet(e.get()))
                continue;
            // Depends on what was already written, not on i, so skipped leading elements leave no
            // stray comma.
            if (any)
                text.append(", ", 2);
            text.append(element->format(e.get()));
            any = true;
        }
        return text.take();
    }
    bool isSet(const void* value) override { return accessor->count(value) > 0; }
    string describe() override { return element->describe(); }
    IEventSource* changeSource() override { return element->changeSource(); }
    bool less(const void* a, const void* b) override
    {
        uint32_t na = accessor->count(a), nb = accessor->count(b);
        uint32_t n = na < nb ? na : nb;
        // Two buffers, because both elements must exist at once to be compared.
        ElementBuffer x(accessor), y(accessor);
        for (uint32_t i = 0; i < n; ++i) {
            accessor->get(a, i, x.get());
            accessor->get(b, i, y.get());
            // Both directions are asked, since less() alone cannot tell equal from greater. Equal
            // elements move on to the next pair.
            if (element->less(x.get(), y.get()))
                return true;
            if (element->less(y.get(), x.get()))
                return false;
        }
        // With a common beginning the shorter list sorts first: {1, 2} comes before {1, 2, 5}.
        return na < nb;
    }
    int32_t category(const void* value) override
    {
        // An empty list has no first element to ask.
        if (accessor->count(value) == 0)
            return -1;
        ElementBuffer e(accessor);
        accessor->get(value, 0, e.get());
        return element->category(e.get());
    }
    string categoryName(const void* value) override
    {
        if (accessor->count(value) == 0)
            return string();
        ElementBuffer e(accessor);
        accessor->get(value, 0, e.get());
        return element->categoryName(e.get());
    }

private:
    Reference<IArrayAccessor> accessor;
    Reference<IConvertor> element;
    unsigned char onlySet;
};

}  // namespace

IConvertor* listConvertor(IArrayAccessor* accessor, IConvertor* element, unsigned char onlySet)
{
    return new ListConvertor(accessor, element, onlySet);
}
