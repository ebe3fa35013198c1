#pragma once
// A window's control by its object name, for tests that drive a bare window
// (ProgramFixture::find does the same for a started program).
#include <gtest/gtest.h>

#include <QString>
#include <QWidget>

namespace vx::test {

template <typename Widget>
Widget* child(QWidget& parent, const char* name) {
    auto* widget = parent.findChild<Widget*>(QString::fromUtf8(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

}  // namespace vx::test
