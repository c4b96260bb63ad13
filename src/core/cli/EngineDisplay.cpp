#include "core/cli/EngineDisplay.h"

#include "platform/MainBundle.h"

#include <cstring>

namespace kelvo::EngineDisplay {

QRegularExpression unicodeRegex(const QString &pattern, QRegularExpression::PatternOptions extra)
{
    return QRegularExpression(pattern, QRegularExpression::UseUnicodePropertiesOption | extra);
}

QString stripEscapeCodes(QString text)
{
    // ESC "[" then digits, ";" or "?" then one ASCII letter; scanned by hand because engine
    // texts run to hundreds of thousands of lines. The text is compacted in its own buffer, so
    // a text handed over (moved) costs no second copy.
    constexpr char16_t kEscape = 0x1B;
    qsizetype at = text.indexOf(QChar(kEscape));
    if (at < 0) {
        return text;
    }
    const qsizetype size = text.size();
    QChar *data = text.data(); // copies only a text still shared with the caller
    qsizetype kept = at;       // what is kept so far lies before this; never past the scan
    qsizetype copied = at;     // the scan has kept everything before this
    while (at >= 0) {
        qsizetype end = at + 1;
        if (end < size && data[end] == QLatin1Char('[')) {
            ++end;
            while (end < size &&
                   ((data[end] >= QLatin1Char('0') && data[end] <= QLatin1Char('9')) ||
                    data[end] == QLatin1Char(';') || data[end] == QLatin1Char('?'))) {
                ++end;
            }
            const char16_t last = end < size ? data[end].unicode() : 0;
            if ((last >= u'A' && last <= u'Z') || (last >= u'a' && last <= u'z')) {
                std::memmove(data + kept, data + copied, sizeof(QChar) * size_t(at - copied));
                kept += at - copied;
                copied = end + 1;
                at = text.indexOf(QChar(kEscape), copied);
                continue;
            }
        }
        at = text.indexOf(QChar(kEscape), at + 1);
    }
    std::memmove(data + kept, data + copied, sizeof(QChar) * size_t(size - copied));
    kept += size - copied;
    text.truncate(kept);
    return text;
}

QString message(const QString &text)
{
    static const QRegularExpression install =
        unicodeRegex(QStringLiteral("(?i)\\bbrew install mole\\b"));
    static const QRegularExpression name =
        unicodeRegex(QStringLiteral("(?i)(?<![/\\w.-])mole(?![/\\w-]|\\.\\w)"));
    static const QRegularExpression command =
        unicodeRegex(QStringLiteral("(?i)(?<![/"
                                    "\\w.-])mo(?=\\s+(?:--version|--help|clean|optimize|uninstall|"
                                    "analyze|status|history)\\b)"));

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
    return appVersion(MainBundle::infoValue(QStringLiteral("CFBundleShortVersionString")));
}

} // namespace kelvo::EngineDisplay
