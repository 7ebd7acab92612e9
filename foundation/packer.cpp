#include "foundation/packer.h"

Packer::~Packer()
{}

void Packer::hook()
{}

IPacker::~IPacker()
{}
