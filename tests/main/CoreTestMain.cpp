/*
 * Runs the tests under a QGuiApplication; process preparation and QStandardPaths test mode come
 * first, so the application object starts with both in place.
 */
#include "support/TestEnvironment.h"

#include <QGuiApplication>
#include <QStandardPaths>

#include <gmock/gmock.h>

int main(int argc, char **argv)
{
    kelvo::test::prepareTestProcess();
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Kelvo"));
    QGuiApplication::setOrganizationName(QStringLiteral("Kelvo"));
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
