#pragma once
// Everything the program offers to code that links against it carries
// RUVELO_EXPORT, so ruvelo64.exe lists it in its export table.
#if defined(_WIN32)
#define RUVELO_EXPORT __declspec(dllexport)
#else
#define RUVELO_EXPORT __attribute__((visibility("default")))
#endif
