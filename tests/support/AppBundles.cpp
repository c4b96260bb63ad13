/*
 * Builds macOS app bundle folders for tests from a property map or raw bytes, and reads the short
 * version back from a bundle's Info.plist.
 */
#include "support/AppBundles.h"

#include "platform/PropertyList.h"
#include "support/TestEnvironment.h"

#include <QFile>

namespace kelvo::test {

QVariantMap bundleInfo(const QString &identifier, const QString &version, const QVariantMap &more)
{
    // Starts from the extra keys, so a non-empty identifier or version replaces the same key in
    // them, while an empty one leaves that key as it was.
    QVariantMap info = more;
    if (!identifier.isEmpty()) {
        info.insert(QStringLiteral("CFBundleIdentifier"), identifier);
    }
    if (!version.isEmpty()) {
        info.insert(QStringLiteral("CFBundleShortVersionString"), version);
    }
    return info;
}

void makeAppBundle(const QString &path, const QVariantMap &info, bool binary)
{
    makeAppBundle(path, binary ? *PropertyList::toBinary(info) : *PropertyList::toXml(info));
}

void makeAppBundle(const QString &path, const QByteArray &infoPlist)
{
    writeFile(path + QStringLiteral("/Contents/Info.plist"), infoPlist);
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    // Drops a four-character ending without checking it, so the path must end in one like ".app":
    // "/x/Foo.app" gives "Foo".
    name.chop(4);
    writeScript(path + QStringLiteral("/Contents/MacOS/") + name, QStringLiteral("exit 0\n"));
}

QString bundleVersion(const QString &path)
{
    QFile file(path + QStringLiteral("/Contents/Info.plist"));
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    // A file that does not parse gives the same empty text as one that cannot be opened.
    const auto document = PropertyList::parse(file.readAll());
    return document ? document->root.toMap()
                          .value(QStringLiteral("CFBundleShortVersionString"))
                          .toString()
                    : QString();
}

} // namespace kelvo::test
