#pragma once
// The small button at the right end of a table's header, above its vertical scroll bar:
// pressing it opens the table's context menu below it.
class IWindow;
class TableWindow;

// A new corner button of the table (the table adds it as its child).
IWindow* createTableCorner(TableWindow* table);
