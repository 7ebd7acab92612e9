#pragma once
// A framed pane: a heading rule with a title (and an optional small window in
// the rule before it) over one content window. It passes the label-column
// alignment of forms through to its centre.
#include "foundation/export.h"
#include "vuz/widget/widget.h"
#include "vuz/window/window.h"

class RUVELO_EXPORT IFramedPane : public IWindow, public IFieldTable, public IStatic {
public:
    explicit IFramedPane(string const& title);
    ~IFramedPane() override;

    void realize(IWindow* parent) override;
    void paint(IDC* dc) override;
    void* cast(unsigned id) override;
    void layout() override;
    Point computeSize(int w, int h) override;
    void setText(string const& title) override;
    void setForeground(Color const& c) override;
    int minimumColumnWidth() override;
    void setColumnWidth(int width) override;

    void setMargins(Insets const& margins);
    void setTop(IWindow* top);
    void setCenter(IWindow* center);
    Point getHeadingSize();
    Rect getFrameRect();

private:
    struct Record;
    Record* r;
};

RUVELO_EXPORT IFramedPane* createFramedPane(string const& title);
