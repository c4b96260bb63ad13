// App bundles and launch jobs on disk: the input is the Info.plist of "Foo.app" and, after its
// first NUL, a launch job's property list, both read through the bounded reader.
#include "core/services/AppBundle.h"
#include "core/services/BackgroundItemsScanner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/FuzzInput.h"

namespace {

void put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace kelvo;
    static QTemporaryDir scratch;
    const QString bundle = scratch.path() + QStringLiteral("/Foo.app");
    QDir().mkpath(bundle + QStringLiteral("/Contents"));
    const auto [info, job] = fuzz::split(data, size);
    put(bundle + QStringLiteral("/Contents/Info.plist"), info);
    const QString jobPath = scratch.path() + QStringLiteral("/com.example.job.plist");
    put(jobPath, job);

    if (const std::optional<QString> id = AppBundle::identifier(bundle)) {
        KELVO_FUZZ_CHECK(!id->isEmpty());
    }
    AppBundle::displayName(bundle);
    BackgroundItemsScanner::plist(jobPath);
    BackgroundItemsScanner::appID(bundle);
    BackgroundItemsScanner::validUserAgent(jobPath, QStringLiteral("com.example.job"));
    return 0;
}
