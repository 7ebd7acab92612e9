#pragma once
// The program's own pictures and texts by resource id (app/res/ruvelo.rc holds them).
// Plain defines: the resource compiler reads this header too.

// The program icon of the connect and main windows.
#define PICTURE_PROGRAM_ICON 100
// The credits text of Show Credits, a resource of the type "STRING".
#define PICTURE_CREDITS_TEXT 102

// The launcher: the arrow of a group row and the banner at the bottom left.
#define PICTURE_LAUNCHER_ARROW 400
#define PICTURE_LAUNCHER_BANNER 404

// The table pane's buttons, then the greyed forms of those that can be disabled.
#define PICTURE_PANE_ADD 410
#define PICTURE_PANE_REMOVE 411
#define PICTURE_PANE_ENABLE 412
#define PICTURE_PANE_DISABLE 413
#define PICTURE_PANE_COMMENT 414
#define PICTURE_PANE_FILTER 415
#define PICTURE_PANE_COPY 418
#define PICTURE_PANE_PASTE 419
#define PICTURE_PANE_ADD_GREYED 430
#define PICTURE_PANE_REMOVE_GREYED 431
#define PICTURE_PANE_ENABLE_GREYED 432
#define PICTURE_PANE_DISABLE_GREYED 433
#define PICTURE_PANE_COMMENT_GREYED 434
#define PICTURE_PANE_COPY_GREYED 436

// The main window's Undo and Redo.
#define PICTURE_UNDO 416
#define PICTURE_REDO 417
