/*
 * Reads one value from a bundle's property list on disk; the names and extensions come from path
 * text alone and need no file.
 */
#include "core/services/AppBundle.h"

#include "core/services/BackgroundItemsScanner.h"

#include <QFileInfo>

namespace kelvo::AppBundle {
namespace {

// Without a "/" the index is -1 and the whole text comes back; a trailing "/" gives an empty name.
QString lastComponent(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

QString mainIdentifier()
{
    return QStringLiteral("app.kelvo.mac");
}

std::optional<QString> identifier(const QString &bundlePath)
{
    if (bundlePath.isEmpty() || !QFileInfo(bundlePath).isDir()) {
        return std::nullopt;
    }
    const auto info =
        BackgroundItemsScanner::plist(bundlePath + QStringLiteral("/Contents/Info.plist"));
    if (!info) {
        return std::nullopt;
    }
    const QVariant value = info->value(QStringLiteral("CFBundleIdentifier"));
    // The type is tested first, since toString() would also turn a stored number into text.
    if (value.metaType().id() != QMetaType::QString || value.toString().isEmpty()) {
        return std::nullopt;
    }
    return value.toString();
}

QString displayName(const QString &bundlePath)
{
    const QString name = lastComponent(bundlePath);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at position 0 belongs to the name: ".app" stays whole, while "Foo.bar.app" gives
    // "Foo.bar".
    return dot > 0 ? name.left(dot) : name;
}

QString pathExtension(const QString &path)
{
    const QString name = lastComponent(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot + 1) : QString();
}

} // namespace kelvo::AppBundle
