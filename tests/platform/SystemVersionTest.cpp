/*
 * Checks that the system version reads as three dotted numbers and that an override replaces it
 * until nullopt clears it.
 */
#include "platform/SystemVersion.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(SystemVersion, IsThreeDottedNumbersAndTestsMayReplaceIt)
{
    const QRegularExpression dotted(QStringLiteral("^\\d+\\.\\d+\\.\\d+$"));
    EXPECT_TRUE(dotted.match(SystemVersion::current()).hasMatch())
        << SystemVersion::current().toStdString();
    SystemVersion::setForTesting(QStringLiteral("14.6.1"));
    EXPECT_EQ(SystemVersion::current(), QStringLiteral("14.6.1"));
    // The override outlives the call that set it, so it is cleared before the test ends.
    SystemVersion::setForTesting(std::nullopt);
    EXPECT_TRUE(dotted.match(SystemVersion::current()).hasMatch());
}

} // namespace
} // namespace kelvo
