// Whether the program has a display to show its windows on, judged before Qt
// would abort without one.

#include "DisplayCheck.h"

#include <gtest/gtest.h>

namespace
{

// Runs displaycheck::missingDisplayText over a table of environments and arguments and checks
// whether it hands back a message. Each row holds the two inputs and the expected verdict. The
// test builds an environment from the row instead of taking the machine's own, makes one call,
// and, when text comes back, checks how it opens and which commands it suggests.
struct DisplayCase {
    const char *name;
    QStringList environment; // NAME=VALUE
    QStringList arguments;   // after the program's name
    bool missing;
};

class MissingDisplay : public ::testing::TestWithParam<DisplayCase>
{
};

TEST_P(MissingDisplay, IsToldOnlyWhenNothingNamesOne)
{
    const DisplayCase &c = GetParam();
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), QStringLiteral("/home/u"));
    // Splits at the first "=" alone: "DISPLAY=:0" becomes DISPLAY with ":0", and "DISPLAY="
    // becomes a variable that is set but empty, which the table expects to count as naming no
    // display.
    for (const QString &pair : c.environment)
        environment.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    const QString text = displaycheck::missingDisplayText(
        QStringList{QStringLiteral("build/lexomir")} + c.arguments, environment);
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // Only this branch compares with the row; on other platforms even the rows marked missing must
    // give no text.
    EXPECT_EQ(!text.isEmpty(), c.missing) << text.toStdString();
#else
    EXPECT_TRUE(text.isEmpty());
#endif
    if (!text.isEmpty()) {
        EXPECT_TRUE(text.startsWith(QStringLiteral("lexomir: нужен графический дисплей")));
        // The suggested commands repeat the program's path as it was given in the first argument,
        // while the message itself opens with the bare name.
        EXPECT_TRUE(text.contains(QStringLiteral("\n  xvfb-run build/lexomir\n")));
        EXPECT_TRUE(text.contains(QStringLiteral("\n  QT_QPA_PLATFORM=offscreen build/lexomir\n")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MissingDisplay,
    ::testing::Values(
        DisplayCase{"NothingAtAll", {}, {}, true},
        DisplayCase{"AnUnknownOptionAlone", {}, {QStringLiteral("--bogus")}, true},
        DisplayCase{"EmptyVariablesNameNone",
                    {QStringLiteral("DISPLAY="), QStringLiteral("QT_QPA_PLATFORM=")},
                    {},
                    true},
        DisplayCase{"X11", {QStringLiteral("DISPLAY=:0")}, {}, false},
        DisplayCase{"Wayland", {QStringLiteral("WAYLAND_DISPLAY=wayland-0")}, {}, false},
        DisplayCase{"WaylandSocket", {QStringLiteral("WAYLAND_SOCKET=5")}, {}, false},
        DisplayCase{"PlatformChosen", {QStringLiteral("QT_QPA_PLATFORM=offscreen")}, {}, false},
        DisplayCase{"PlatformOption",
                    {},
                    {QStringLiteral("-platform"), QStringLiteral("offscreen")},
                    false},
        DisplayCase{"PlatformOptionTwoDashes",
                    {},
                    {QStringLiteral("--platform"), QStringLiteral("vnc")},
                    false},
        DisplayCase{"DisplayOption", {}, {QStringLiteral("-display"), QStringLiteral(":1")}, false},
        DisplayCase{"PlatformOptionAfterTheEndOfOptions",
                    {},
                    {QStringLiteral("--"), QStringLiteral("-platform"), QStringLiteral("vnc")},
                    false}),
    [](const ::testing::TestParamInfo<DisplayCase> &info) { return info.param.name; });

} // namespace
