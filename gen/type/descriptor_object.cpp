/*
 * Allocates a descriptor-typed object as one zeroed block for header and values, and answers the
 * IObject questions by handing the object to its type. The type's slots decide each answer, so the
 * object holds no state here beyond its type pointer. The type must therefore outlive its objects,
 * down to their destructors.
 */
#include "gen/type/descriptor_object.h"

#include <stdlib.h>
#include <string.h>

#include "gen/type/ctype.h"
#include "gen/type/generic_packer.h"

void* DescriptorObject::operator new(size_t header, uint32_t recordSize)
{
    // The block is never smaller than the C++ object: with a 24-byte header, a recordSize of 0
    // gives 24 and one of 100 gives 100.
    size_t n = recordSize > header ? recordSize : header;
    // The record's values start as zero bytes; the constructors of the object
    // header and of the values that need one run over them.
    void* block = calloc(1, n);
    if (!block)
        abort();
    return block;
}

void DescriptorObject::operator delete(void* block)
{
    free(block);
}

// Matches the two-argument operator new; the language calls it when the constructor throws.
void DescriptorObject::operator delete(void* block, uint32_t)
{
    free(block);
}

DescriptorObject::DescriptorObject(CType* type) : ctype(type)
{}

DescriptorObject::~DescriptorObject()
{
    // The slot values end here, while the block still exists; operator delete only frees memory.
    ctype->destroyValues(this);
}

IWindow* DescriptorObject::createWindow()
{
    return ctype->createWindow(this, false);
}

string DescriptorObject::getSubtype()
{
    return ctype->subtypeKey(this);
}

bool DescriptorObject::canClone()
{
    return ctype->canClone();
}

bool DescriptorObject::canRemove()
{
    return ctype->canRemove();
}

IPacker* DescriptorObject::getPacker()
{
    return ctype->packer;
}

void DescriptorObject::setToDefaults()
{
    ctype->resetValues(this);
}

string DescriptorObject::toString()
{
    return ctype->objectName(this);
}

string DescriptorObject::getName()
{
    return ctype->objectTitle(this);
}

string DescriptorObject::getAlias()
{
    return ctype->objectAlias(this);
}

void DescriptorObject::getFlags(vector<IFlag*>& flags)
{
    ctype->objectFlags(flags, this);
}

uint32_t DescriptorObject::flagCount(vector<IFlag*>& flags)
{
    return ctype->objectFlags(flags, this);
}

IIcon* DescriptorObject::getIcon()
{
    return ctype->objectIcon(this);
}

uint32_t DescriptorObject::getColor()
{
    // The qualified call reaches the base colour without dispatching back into this override.
    return ctype->objectColor(this, IObject::getColor());
}

uint32_t DescriptorObject::getAttrs()
{
    return ctype->objectAttrs(this);
}

uint32_t DescriptorObject::getParentID()
{
    return ctype->objectParentId(this);
}

CType* DescriptorObject::getCType()
{
    return ctype;
}
