#pragma once
// The factories of the views a form can hold, without the widget headers behind them,
// so that code deciding which view a value gets (the descriptor engine) stays free of
// the platform. The Windows build makes real views; the host build links stand-ins that
// describe what was asked for (vuz/view/recorded/), so those decisions are tested there.
#include <stdint.h>

#include "foundation/export.h"
#include "foundation/geometry.h"
#include "foundation/member.h"
#include "foundation/string.h"
#include "foundation/vector.h"

class IArrayAccessor;
class IConvertor;
class IEnum;
class IListRowSource;
class ITabbedPane;
class IValue;
class IView;
class IWindow;

// check box views
RUVELO_EXPORT IView* checkBoxView(string const& name, bool* value);
RUVELO_EXPORT IView* readOnlyCheckBoxView(string const& name, bool* value);
// A negation flag before an inner view; the view has no name of its own.
RUVELO_EXPORT IView* notView(bool* flag, IView* inner);
// A negation flag alone, its box carrying the name.
RUVELO_EXPORT IView* notView(string const& name, bool* flag);
// Side by side in a balanced pane.
RUVELO_EXPORT IView* pairView(string const& name, IView* a, IView* b, string const& separator);
// In a flow pane; `noStretch` as the flow pane's flag.
RUVELO_EXPORT IView* pairView(string const& name, IView* a, IView* b, string const& separator,
                              bool noStretch);

// choice views
// A non-editable combo box over the enumeration, for a u32 value. A stored value that is
// not in the list shows the first choice in blue (written on commit), or with noFallback
// nothing, with the label red and the view invalid. The list may change while shown.
RUVELO_EXPORT IView* enumView(string const& name, uint32_t* value, IEnum* enumeration, bool sortByName,
                              bool noFallback);
// One radio button per value of the enumeration, in its order, in a flow pane; framed:
// inside a framed pane titled with the name. A value without a button keeps the
// previous selection; with none ever selected commit writes 0xFFFFFFFF.
RUVELO_EXPORT IView* radioView(string const& name, uint32_t* value, IEnum* enumeration, bool framed);
// One check box per value (a bit number) of the enumeration, `columns` to a row (0: all
// in one row). The pair's first mask holds the bits set, the second the bits known to be
// clear; commit leaves bits without a box as they were. An empty enumeration shows no
// boxes until it fills.
RUVELO_EXPORT IView* smallSetView(string const& name, NumberPair* value, IEnum* enumeration, bool unused,
                                  uint32_t columns, bool alignFirstRow);
// An editable combo box over the enumeration whose text the convertor formats, checks and
// parses; width is the least width in characters (0: the default). With followEnum a
// value that is not among the names shows the first name (written on commit) and an
// untouched view follows the enumeration's changes. The text form edits a string, the
// numeric form a u32 (and tells its listeners the number being typed).
RUVELO_EXPORT IView* comboView(string const& name, string* value, IConvertor* convertor, IEnum* enumeration,
                               bool sortByName, uint32_t width, bool followEnum);
RUVELO_EXPORT IView* comboView(string const& name, uint32_t* value, IConvertor* convertor, IEnum* enumeration,
                               bool sortByName, uint32_t width, bool followEnum);
// A link showing the value's name; a click opens the referenced object's window when the
// enumeration is an object map, and does nothing otherwise.
RUVELO_EXPORT IView* linkView(string const& name, uint32_t* value, IEnum* enumeration);

// default value views
// Presence form: the byte is 1 while a value is provided; the default card shows the
// convertor's text of the byte (when a convertor is given).
RUVELO_EXPORT IView* defaultValueView(unsigned char* presence, string const& name, IView* inner,
                                      string const& extraText, IConvertor* presenceConvertor);
// Convertor form over a given inner view.
RUVELO_EXPORT IView* defaultValueView(string const& name, void* value, IConvertor* convertor, IView* inner);
// Convertor form over a new IPv4-address view of the same value.
RUVELO_EXPORT IView* defaultValueView(string const& name, uint32_t* value, IConvertor* convertor);

// display views
RUVELO_EXPORT IView* widgetView(string const& name, void* value, IConvertor* convertor, unsigned int width,
                                unsigned int lines, bool flag);
// Shows an empty text while the convertor says the value is unset.
RUVELO_EXPORT IView* unsetDisplayView(string const& name, void* value, IConvertor* convertor,
                                      unsigned int width);
// Status 0 shows nothing; 1 shows the value in black, any other status greyed.
RUVELO_EXPORT IView* statusDisplayView(string const& name, unsigned char* status, void* value,
                                       IConvertor* convertor);
// The value as text over a bar-history indicator that takes one sample per load.
RUVELO_EXPORT IView* historyDisplayView(string const& name, uint32_t* value, IConvertor* convertor,
                                        bool unsetFlag, int widthChars, int bias, int fullScale,
                                        vector<int> const& thresholds, vector<string> const& names,
                                        vector<Color> const& colours);

// ip address views
RUVELO_EXPORT IView* ipAddressView(string const& name, uint32_t* value, IConvertor* convertor);
// Host-name look-ups started by IPv4-address views and not answered yet, those whose
// view has let go included: each keeps its answer buffer until Winsock is done with it.
RUVELO_EXPORT unsigned pendingHostLookups();

// multi views
// minimum -1: none. maximum 0: no upper limit and no buttons. presence (may be null): 1
// shows the list, any other value shows no rows, 2 also shows the presence
// convertor's text of the byte in the header.
RUVELO_EXPORT IView* multiView(string const& name, void* value, IArrayAccessor* accessor,
                               IListRowSource* rows, int32_t minimum, int32_t maximum, bool autoHide,
                               unsigned char* presence, IConvertor* presenceConvertor);
// The number of rows a list editor view shows (tests and tools); -1 for other views.
RUVELO_EXPORT int32_t multiViewRowCount(IView* view);
// The view of one row, or null.
RUVELO_EXPORT IView* multiViewRow(IView* view, uint32_t index);
// Adds a row at the index or removes the row there, as the user's buttons and keys do.
RUVELO_EXPORT void multiViewAddRow(IView* view, uint32_t index);
RUVELO_EXPORT void multiViewRemoveRow(IView* view, uint32_t index);

// text views
RUVELO_EXPORT IView* textView(string const& name, void* value, IConvertor* convertor, unsigned int width,
                              unsigned int lines);
// A text view that keeps a copy of the typed text as its own value and tells its
// listeners of every change.
RUVELO_EXPORT IView* liveTextView(string const& name, void* value, IConvertor* convertor, unsigned int width);
// A string edited with every character shown as "*".
RUVELO_EXPORT IView* maskedTextView(string const& name, string* value);
// A string secret whose edit masks it while the hide switch (a boolean IValue) is on.
RUVELO_EXPORT IView* secretTextView(string const& name, string* value, IConvertor* convertor, bool readOnly,
                                    IValue* hide);
// A secret with a "Hide" box beside it. The box is ticked and cannot be unticked while
// the logged-in user's policy forces passwords to stay hidden.
RUVELO_EXPORT IView* hideSecretView(string const& name, string* value, IConvertor* convertor);
// A large text edit (20 characters, 10 lines) under its label, placed as one whole row.
RUVELO_EXPORT IView* framedTextView(string const& name, string* value, bool editable);
// A read-only text box of 73 characters and 20 lines under its label, as one whole row.
RUVELO_EXPORT IView* packetView(string const& name, string* value);

// A picture the router draws in text ("#" dark, " " light), shown read-only in a fixed
// font: every " " becomes two full blocks, every "#" two spaces, so the dark cells of
// the picture are the light ones on screen (a QR code to scan). The edit is a Unicode
// control, so the blocks show the same whatever the system's code page.
RUVELO_EXPORT IView* qrView(string const& name, string* value, IConvertor* convertor, unsigned int lines);
// The text qrView shows for a picture (UTF-8).
RUVELO_EXPORT string qrPictureText(string const& picture);

// layout views: a whole row of the form holding a line of text, a separator line, or the
// framed caption of a tab shown inline; no widget, no value.
RUVELO_EXPORT IView* labelView(string const& text);
RUVELO_EXPORT IView* separatorView();
RUVELO_EXPORT IView* tabHeaderView(string const& caption);
// A horizontal button bar as one whole row of the form, for the buttons of a group of
// action slots: the view answers the bar's interface (CAST_TOOLBAR) with that bar, so
// that they can be put on it. No value; showing and hiding (counted) show and hide the
// bar.
RUVELO_EXPORT IView* toolbarView();
// The pages a form's tab control holds, before the form adds one; then the view of the
// page added since: showing and hiding it (counted) show and hide that page's tab. None
// when no page was added.
RUVELO_EXPORT vector<IWindow*> tabPages(ITabbedPane* tabs);
RUVELO_EXPORT IView* tabPageView(ITabbedPane* tabs, vector<IWindow*> const& before);

// empty view
// A view without label or widget over a value the form does not show, so that the value
// is still loaded and committed with the others. Always valid, never edited.
RUVELO_EXPORT IView* emptyView(void* value);

// graph views
class IGraphModel;
// A graph over the model with one legend line per label, in the colours given, as the
// whole row of the form (no editor). Loading repaints it; showing and hiding are
// counted. Whoever feeds the model does so before the load.
RUVELO_EXPORT IView* graphView(IGraphModel* model, vector<string> const& labels, vector<Color> const& colours);
// Graph views stacked in one column (6-pixel gaps) as one whole row; loading, showing
// and hiding go to every graph.
RUVELO_EXPORT IView* graphBoxView(vector<IView*> const& graphs);
