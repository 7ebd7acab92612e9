#pragma once
// A temporary stream for a test's bytes. The C runtime's tmpfile takes a name the
// system makes unique from the clock and then lets go of it before opening it, so test
// programs started together can end up opening one name, and the later one gets no
// stream. Another try takes another name.
#include <stdio.h>
#include <stdlib.h>

inline FILE* scratchStream()
{
    const int tries = 100;
    for (int i = 0; i < tries; ++i)
        if (FILE* f = tmpfile())
            return f;
    fprintf(stderr, "no temporary file after %d tries\n", tries);
    abort();
}
