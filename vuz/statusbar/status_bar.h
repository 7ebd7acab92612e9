#pragma once
// The status bar: a lightweight one-line window of sunken fields side by side, each with
// a key, a text, a text colour and a weight; texts that do not fit end with an ellipsis
// and show whole in a tooltip.
#include "vuz/statusbar/status_fields.h"
#include "vuz/statusbar/status_text.h"
#include "vuz/window/window.h"

class RUVELO_EXPORT IStatusBar : public IWindow {
public:
    ~IStatusBar() override;
    virtual void setInsets(const Insets& insets) = 0;
    virtual void addField(int32_t key) = 0;
    virtual void removeField(int32_t key) = 0;
    virtual void removeAllFields() = 0;
    virtual void setText(int32_t key, const string& text) = 0;
    virtual void setTextColor(int32_t key, const Color& color) = 0;
    virtual void setWeight(int32_t key, int32_t weight) = 0;
    // The field takes the width its text needs, and none while the text is empty; the
    // fields sharing by weight take the rest.
    virtual void setFitToText(int32_t key) = 0;
    virtual void setFieldListener(int32_t key, EventListener* listener) = 0;
    virtual void removeFieldListener(int32_t key, EventListener* listener) = 0;
    // Sends the field under the point a window event (code 515); always handled.
    virtual bool doubleClick(int flags, const Point& p) = 0;
    // Read by tests: the fields as laid out.
    virtual StatusFields& fields() = 0;
    virtual int32_t repaints() = 0;
};

RUVELO_EXPORT IStatusBar* createStatusBar();
RUVELO_EXPORT IStatusText* createStatusText(IStatusBar* bar, unsigned key);
