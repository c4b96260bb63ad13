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
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
