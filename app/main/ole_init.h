#pragma once
// OLE for the main window's thread, kept apart: the system's OLE headers declare a
// class of the same name as the toolkit's message filter.

// Initialises OLE on this thread; logs "OleInitialize FAILED" when that fails (an
// earlier initialisation on the thread is no failure).
void initOleForMainWindow();
