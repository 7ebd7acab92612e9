/*
 * Supplies the interfaces' destructors and a nested unpack that does nothing.
 */
#include "foundation/packer.h"

Packer::~Packer()
{}

void Packer::unpackNested(const nv::message&, void*)
{}

IPacker::~IPacker()
{}
