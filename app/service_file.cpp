/*
 * Reads a file block by block into one incremental parser, which hands object elements to a
 * callback as they complete. Reading stops at the end of the file or once the parser no longer
 * asks for more.
 */
#include "app/service_file.h"

#include <stdio.h>

#include "foundation/stream.h"
#include "gen/js_elements.h"
#include "gen/service/cservice.h"

namespace {

const uint32_t kBlock = 2048;

// Every object element of the file becomes a registered service.
void buildService(const JSNode* element, void*)
{
    CService service(element);
}

}  // namespace

bool loadServiceFile(const string& path)
{
    cout << "loading " << path << endl;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) {
        cerr << "could not open " << path << endl;
        return false;
    }
    JSElementReader reader;
    char block[kBlock];
    size_t length;
    JSElementReader::Result result = JSElementReader::MORE;
    while (result == JSElementReader::MORE && (length = fread(block, 1, sizeof block, f)) > 0)
        result = reader.feed(block, (uint32_t)length, buildService, nullptr);
    fclose(f);
    // A result still at MORE when the data runs out, as with an empty file, is not an error and
    // counts as loaded.
    if (result == JSElementReader::FAILED) {
        cerr << "parse error" << endl;
        return false;
    }
    return true;
}
