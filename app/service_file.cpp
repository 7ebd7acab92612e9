#include "app/service_file.h"

#include <stdio.h>

#include "foundation/stream.h"
#include "gen/js_parser.h"
#include "gen/service/cservice.h"

namespace {

const uint32_t kBlock = 2048;

// Hands every object element of the parsed array to the service builder.
void buildServices(const JSNode* array)
{
    for (const JSNode* c = array->value.child; c; c = c->next)
        if (c->kind == JS_OBJECT)
            CService service(c);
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
    JSParser parser;
    parser.init();
    parser.limit = 2;
    char block[kBlock];
    size_t length;
    bool ok = true;
    while (ok && (length = fread(block, 1, sizeof block, f)) > 0) {
        uint32_t offset = 0;
        while (offset < length) {
            int32_t n = parser.feed(block + offset, (uint32_t)(length - offset));
            if (n <= 0) {
                ok = false;
                break;
            }
            offset += (uint32_t)n;
            JSNode* top = parser.result();
            if (!top) {
                if (offset < length)
                    ok = false;
                break;
            }
            if (top->kind != JS_ARRAY) {
                ok = false;
                break;
            }
            if (!top->value.child) {
                // "[]", or the array closed right after the last element.
                fclose(f);
                return true;
            }
            buildServices(top);
            // Only one element's tree at a time: a fresh parser that stands inside
            // the top-level array, after an element.
            parser.release();
            parser.init();
            parser.feed("[[]", 3);
            parser.limit = 2;
        }
    }
    fclose(f);
    if (!ok)
        cerr << "parse error" << endl;
    return ok;
}
