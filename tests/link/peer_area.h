#pragma once
// The peer screen tests' fixture: logged in as admin, the settings cleared, and an MDI
// area in a form at the front where the test shows its windows. A test's own
// tear-down closes the area first when what its windows hold must go after them.
#include "tests/link/peer_link.h"
#include "tests/toolkit/screen.h"
#include "tests/widget/widget_fixture.h"
#include "vuz/mdi/mdi.h"
#include "vuz/persist/settings.h"

class PeerAreaE2E : public LinkE2E {
protected:
    explicit PeerAreaE2E(Rect bounds = Rect(Point(60, 40), Point(720, 520))) : bounds(bounds) {}

    void SetUp() override
    {
        LinkE2E::SetUp();
        ASSERT_NO_FATAL_FAILURE(loginAsAdmin());
        clearSettings();
        area = createMDIFrame();
        form = widgettest::makeForm(bounds, area);
        form->layout();
        ASSERT_TRUE(screen::bringToFront(form->getHandle()));
        screen::settle();
    }
    void TearDown() override
    {
        closeArea();
        releaseSettings();
        LinkE2E::TearDown();
    }

    // Destroys the form with the area and the windows in it; once.
    void closeArea()
    {
        if (areaClosed)
            return;
        areaClosed = true;
        if (form)
            form->destroy();
        screen::settle();
    }

    Rect bounds;
    Reference<MDIFrame> area;
    widgettest::FormWindow* form = nullptr;
    bool areaClosed = false;
};
