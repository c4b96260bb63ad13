/*
 * Answers with the test override if one is set, else with three numbers cut from the kernel
 * release. The mutex covers only the override; uname is asked anew on each call.
 */
#include "platform/SystemVersion.h"

#include <QMutex>
#include <QRegularExpression>

#include <sys/utsname.h>

namespace kelvo::SystemVersion {
namespace {

QMutex mutex;
std::optional<QString> & override()
{
    static std::optional<QString> version;
    return version;
}

} // namespace

QString current()
{
    {
        QMutexLocker lock(&mutex);
        if (override()) {
            return *override();
        }
    }
    struct utsname names;
    QStringList numbers;
    if (::uname(&names) == 0) {
        static const QRegularExpression leading(
            QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
        const QRegularExpressionMatch match = leading.match(QString::fromLocal8Bit(names.release));
        // Groups that did not match capture an empty string and become 0: "6.8-rc1" gives "6.8.0",
        // and a release without leading digits gives "0.0.0".
        for (int i = 1; i <= 3; ++i) {
            numbers << (match.captured(i).isEmpty() ? QStringLiteral("0") : match.captured(i));
        }
    } else {
        numbers = {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
    }
    return numbers.join(QLatin1Char('.'));
}

void setForTesting(const std::optional<QString> &version)
{
    QMutexLocker lock(&mutex);
    override() = version;
}

} // namespace kelvo::SystemVersion
