#pragma once
// The peer screen tests' fixture: logged in as admin, the settings cleared, and an MDI
// area in a form at the front where the test shows its windows. A test's own
// tear-down closes the area first when what its windows hold must go after them.
#include <string>
#include <vector>

#include "tests/link/peer_link.h"
#include "tests/toolkit/screen.h"
#include "tests/widget/widget_fixture.h"
#include "vuz/mdi/mdi.h"
#include "vuz/persist/settings.h"

// Whether a window's frame has gone.
struct Gone : EventListener {
    void onEvent(IEvent*) override { gone = true; }
    bool gone = false;
};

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

    // The frame shown in the MDI area at that place, with a listener for its end.
    Gone* showFrame(IWindow* frame, Rect place)
    {
        Gone* g = new Gone;
        gones.push_back(Reference<Gone>(g));
        frame->addDestroyListener(g);
        area->add(frame);
        frame->setBounds(nullptr, place, 0);
        frame->setVisible(true);
        area->activate(frame);
        screen::settle();
        return g;
    }
    // A job of the peer's job table ("path", "kind", ... as the peer takes them).
    void job(const std::string& json) { ASSERT_TRUE(peer.ok("{\"cmd\":\"job\"," + json + "}")); }
    // The peer's record of the job at that path.
    std::string state(const std::string& path)
    {
        std::string reply;
        peer.ok("{\"cmd\":\"job_state\",\"path\":" + path + "}", &reply);
        return reply;
    }

    Rect bounds;
    std::vector<Reference<Gone>> gones;
    Reference<MDIFrame> area;
    widgettest::FormWindow* form = nullptr;
    bool areaClosed = false;
};
