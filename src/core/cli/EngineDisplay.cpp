#include "core/cli/EngineDisplay.h"

namespace kelvo::EngineDisplay {

QRegularExpression unicodeRegex(const QString &pattern, QRegularExpression::PatternOptions extra)
{
    return QRegularExpression(pattern, QRegularExpression::UseUnicodePropertiesOption | extra);
}

QString stripEscapeCodes(const QString &text)
{
    static const QRegularExpression escapes(QString::fromLatin1(kEscapePattern));
    if (!escapes.isValid()) {
        return text;
    }
    QString result = text;
    result.remove(escapes);
    return result;
}

QString message(const QString &text)
{
    static const QRegularExpression install =
        unicodeRegex(QStringLiteral("(?i)\\bbrew install mole\\b"));
    static const QRegularExpression name =
        unicodeRegex(QStringLiteral("(?i)(?<![/\\w.-])mole(?![/\\w-]|\\.\\w)"));
    static const QRegularExpression command = unicodeRegex(QStringLiteral(
        "(?i)(?<![/\\w.-])mo(?=\\s+(?:--version|--help|clean|optimize|uninstall|analyze|status|history)\\b)"));

    QString result = stripEscapeCodes(text);
    result.replace(install, QStringLiteral("the Homebrew installation command"));
    result.replace(name, QStringLiteral("Kelvo"));
    result.replace(command, QStringLiteral("Kelvo"));
    return result;
}

QString version(const QString &text)
{
    static const QRegularExpression dotted =
        unicodeRegex(QStringLiteral("\\d+(?:\\.\\d+)+(?:[-+][\\w.-]+)?"));
    const QRegularExpressionMatch match = dotted.match(text);
    return match.hasMatch() ? match.captured(0) : QStringLiteral("Installed");
}

QString appVersion(const QVariant &shortVersion)
{
    if (shortVersion.typeId() == QMetaType::QString) {
        return shortVersion.toString();
    }
    return QStringLiteral("Development");
}

QString appVersion()
{
#ifdef KELVO_VERSION
    return appVersion(QVariant(QStringLiteral(KELVO_VERSION)));
#else
    return appVersion(QVariant());
#endif
}

} // namespace kelvo::EngineDisplay
