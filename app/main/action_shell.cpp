// The shell's side of the action kinds: failed commands go to the error display, and
// a table with a "file" slot becomes the file-transfer tool's table.
#include "app/error_display.h"
#include "app/files/files_tool.h"
#include "app/main/main_hooks.h"
#include "gen/slots/action_shell.h"

namespace {

class ShellErrors : public IErrorDisplay {
public:
    void showCommandError(const string& title, const nv::message& reply) override { showError(title, reply); }
    void showErrorText(const string& caption, const string& text) override { showError(caption, text); }
};

class ShellFileTable : public IFileTable {
public:
    void attach(ITablePane* table) override { attachFilesTool(table); }
};

}  // namespace

void installActionShell()
{
    setErrorDisplay(new ShellErrors);
    setFileTable(new ShellFileTable);
}
