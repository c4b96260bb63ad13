/*
 * Writes property lists and minimal app bundles to disk for tests, and builds launchd job
 * dictionaries in memory that can be written the same way.
 */
#include "support/AppFixtures.h"

#include "support/TestEnvironment.h"

namespace kelvo::test {

void writePlist(const QString &path, const QVariantMap &dictionary, PropertyList::Format format)
{
    const std::optional<QByteArray> bytes = PropertyList::serialize(dictionary, format);
    // If serializing fails, an empty file is written instead, so the failure shows up only when
    // the file is read.
    writeFile(path, bytes.value_or(QByteArray()));
}

QString writeAppBundle(const QString &bundlePath, const QString &identifier)
{
    QString name = bundlePath.mid(bundlePath.lastIndexOf(QLatin1Char('/')) + 1);
    // A path without ".app" keeps its whole last part as the name, since chopping 0 characters
    // changes nothing.
    name.chop(name.endsWith(QLatin1String(".app")) ? 4 : 0);
    QVariantMap info{{QStringLiteral("CFBundleName"), name},
                     {QStringLiteral("CFBundleExecutable"), name},
                     {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.0")}};
    // Tests for null, not empty: an empty but non-null identifier is still written as a key.
    if (!identifier.isNull()) {
        info.insert(QStringLiteral("CFBundleIdentifier"), identifier);
    }
    writePlist(bundlePath + QStringLiteral("/Contents/Info.plist"), info);
    writeScript(bundlePath + QStringLiteral("/Contents/MacOS/") + name, QStringLiteral("exit 0\n"));
    return bundlePath;
}

QVariantMap launchJob(const QString &label, const QString &program)
{
    return {{QStringLiteral("Label"), label}, {QStringLiteral("Program"), program}};
}

} // namespace kelvo::test
