#pragma once
// The common ground of the table's screen tests: a source, a table held by a form on
// the test display, and a TearDown that destroys the form and lets the display settle.
// Each test fixture builds its own table and form, then calls show().
#include <gtest/gtest.h>

#include "tests/table/memory_source.h"
#include "tests/toolkit/screen.h"
#include "tests/widget/widget_fixture.h"
#include "vuz/table/table.h"

namespace tabletest {

template <class Source = MemorySource, class Form = widgettest::FormWindow>
struct TableOnScreen : ::testing::Test {
    Reference<Source> source = new Source;
    TableWindow* table = nullptr;  // held by the form
    Form* form = nullptr;

    // Makes the form the foreground window and lets it paint.
    void show()
    {
        ASSERT_TRUE(screen::bringToFront(form->getHandle()));
        screen::settle();
    }
    void TearDown() override
    {
        if (form)
            form->destroy();
        screen::settle();
    }
};

}  // namespace tabletest
