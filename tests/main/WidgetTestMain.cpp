#include "core/services/KelvoReleases.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QStandardPaths>

#include <gmock/gmock.h>

int main(int argc, char **argv)
{
    kelvo::test::prepareTestProcess();
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvo"));
    QApplication::setOrganizationName(QStringLiteral("Kelvo"));
    // Release checks that a test did not point elsewhere fail at once, on this machine.
    kelvo::KelvoReleases::setMakerAddressDefaultForTesting(QStringLiteral("http://127.0.0.1:9"));
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
