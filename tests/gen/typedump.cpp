// typedump FILE...: loads descriptor type fixtures and prints every resolved type
// (slots with offsets, sizes, field ids and packer lists, conditions, colours),
// after the log lines the loading wrote. The golden dumps of the type tests are
// made with it; it is also where to look when a descriptor misbehaves.
#include <stdio.h>

#include "foundation/stream.h"
#include "gen/type/type_dump.h"
#include "tests/gen/recording_pane.h"
#include "tests/gen/type_loader.h"

namespace {

// A dump ends with its own line end; the log still has to be written out.
ostream& flushLine(ostream& out)
{
    return out.flush();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        cerr << "usage: typedump FILE..." << endl;
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        std::string text;
        if (!readFile(argv[i], text)) {
            cerr << "cannot read " << argv[i] << endl;
            status = 1;
            continue;
        }
        LoadedTypes types;
        loadTypes(types, text.data(), text.size());
        if (!types.parsed) {
            cerr << argv[i] << ": not an array of types" << endl;
            status = 1;
            continue;
        }
        for (size_t t = 0; t < types.types.size(); ++t) {
            cout << dumpType(types.types[t].get()) << flushLine;
            if (CMap* m = types.maps[t]) {
                RecordingPane pane;
                m->addColumns(m->skin, &pane);
                std::string columns = pane.text();
                cout << dumpMap(m) << columns.c_str() << flushLine;
            }
        }
    }
    return status;
}
