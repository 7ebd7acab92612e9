#pragma once
// An object of a descriptor type: the IObject part, the type pointer, then the
// native record laid out by the type. Made only by CType::createObject, in one
// zeroed block of the type's record size.
#include <stddef.h>
#include <stdint.h>

#include "api/object/object.h"
#include "foundation/export.h"

class CType;

class RUVELO_EXPORT DescriptorObject : public IObject {
public:
    ~DescriptorObject() override;

    IWindow* createWindow() override;
    string getSubtype() override;
    bool canClone() override;
    bool canRemove() override;
    IPacker* getPacker() override;
    void setToDefaults() override;
    string toString() override;
    string getName() override;
    string getAlias() override;
    void getFlags(vector<IFlag*>& flags) override;
    IIcon* getIcon() override;
    uint32_t getColor() override;
    uint32_t getAttrs() override;
    uint32_t getParentID() override;
    CType* getCType() override;

    // Flag sum of getFlags (the number of slots that took part).
    uint32_t flagCount(vector<IFlag*>& flags);

    static void* operator new(size_t header, uint32_t recordSize);
    static void operator delete(void* block);
    static void operator delete(void* block, uint32_t recordSize);

private:
    friend class CType;
    explicit DescriptorObject(CType* type);
    CType* ctype;
};
