// The client's command line: the screen sizes it lays out for, and what it refuses.

#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace {

// The orientation counts: 320x480 is accepted but 480x320 is refused. A lone number and an empty
// text are refused as well.
TEST(CommandLineTest, AcceptsTheFourPhoneScreensAndRefusesOthers) {
    const struct {
        const char* screen;
        bool accepted;
    } cases[] = {
        {"320x480", true},  {"320x568", true},  {"375x667", true}, {"414x736", true},
        {"480x320", false}, {"360x640", false}, {"320", false},    {"", false},
    };
    for (const auto& c : cases) {
        // Names the screen in each failure, since the cases share the same checks.
        SCOPED_TRACE(c.screen);
        QString error;
        const auto line = app::CommandLine::parse(
            {QStringLiteral("zovelle"), QStringLiteral("--screen"), QString::fromLatin1(c.screen)},
            &error);
        EXPECT_EQ(line.has_value(), c.accepted) << error.toStdString();
        if (line) {
            EXPECT_EQ(QStringLiteral("%1x%2").arg(line->screen.width()).arg(line->screen.height()),
                      QString::fromLatin1(c.screen));
        } else {
            // A refusal must tell the user what would be accepted; one size from the list is
            // enough to show that it does.
            EXPECT_TRUE(error.contains(QStringLiteral("320x480"))) << error.toStdString();
        }
    }
}

}  // namespace
