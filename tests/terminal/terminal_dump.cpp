// terminal_dump [--rows N] [--columns N] FILE...: feeds each file's bytes to a new
// terminal screen and prints what it shows, for the differential test:
//   == FILE
//   cursor X Y
//   replies HEX          (the replies' bytes, hexadecimal)
//   wrap N               1 when a byte other than text, CR or LF met the wrap flag, or
//                        text met it in insert mode: the models keep that flag
//                        differently, so such streams are not compared; likewise a
//                        backspace on column 0
//   |TEXT                (one per screen row, blanks at the right cut, UTF-8)
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "api/terminal/terminal_screen.h"
#include "api/terminal/text_event.h"
#include "foundation/stream.h"
#include "tests/terminal/terminal_text.h"

namespace {

class Replies : public IBase {
public:
    void onReply(IEvent* event)
    {
        const string& t = dynamic_cast<TextEvent*>(event)->getText();
        text.append(t.data(), t.size());
    }
    std::string text;
};

bool readFile(const char* path, std::string& out)
{
    FILE* f = fopen(path, "rb");
    if (!f)
        return false;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        out.append(buffer, n);
    fclose(f);
    return true;
}

}

int main(int argc, char** argv)
{
    int rows = 24, columns = 80;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--rows") == 0 && i + 1 < argc) {
            rows = atoi(argv[++i]);
            continue;
        }
        if (strcmp(argv[i], "--columns") == 0 && i + 1 < argc) {
            columns = atoi(argv[++i]);
            continue;
        }
        std::string bytes;
        if (!readFile(argv[i], bytes)) {
            fprintf(stderr, "terminal_dump: cannot read %s\n", argv[i]);
            return 2;
        }
        // The screen's log lines would mix with the dump: keep them aside.
        stringbuf log(stringbuf::out);
        streambuf* saved = cout.rdbuf();
        cout.init(&log);
        Reference<TerminalScreen> screen(createTerminalScreen());
        Reference<Replies> replies(new Replies());
        screen->setBell(nullptr);
        screen->setOutputListener(createListener(replies.get(), &Replies::onReply));
        screen->setRows(rows);
        screen->setColumns(columns);
        bool wrapSensitive = false;
        for (char b : bytes) {
            if (b == 8 && screen->getCursorX() == 0)
                wrapSensitive = true;
            if (screen->isPendingWrap()) {
                unsigned char u = static_cast<unsigned char>(b);
                if (u == 8 || u == 9 || u == 27 || (u >= 32 && screen->isInsertMode()))
                    wrapSensitive = true;
            }
            screen->feed(&b, 1);
        }
        cout.init(saved);
        printf("== %s\ncursor %d %d\nreplies ", argv[i], screen->getCursorX(), screen->getCursorY());
        for (unsigned char c : replies->text)
            printf("%02x", c);
        printf("\nwrap %d\n", wrapSensitive ? 1 : 0);
        for (int r = 0; r < screen->getRows(); ++r)
            printf("|%s\n", rowText(*screen, r).c_str());
    }
    return 0;
}
