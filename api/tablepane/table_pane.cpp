// The table pane's interfaces, in both builds: the descriptor engine adds columns
// to panes in code that is tested without windows.
#include "api/tablepane/table_pane.h"

ICategorizer::~ICategorizer()
{}
ITablePane::~ITablePane()
{}
