/*
 * Asks launchctl about the user's launchd domain and turns its text into a map of overrides or a
 * set of loaded labels. The commands run in readDomain(), while the parsers take plain text and
 * can be called without launching anything. A failed run is treated differently by the two
 * queries: overridesSync() lets the exception through, and loadedLabelsSync() swallows it.
 */
#include "core/services/KelvoTool.h"

#include "core/Concurrency.h"
#include "core/cli/CLIExecutor.h"
#include "core/models/TextLines.h"
#include "platform/SystemTools.h"
#include "platform/UserAccount.h"

#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

namespace kelvo::KelvoTool {
namespace {

QString launchctl()
{
    return SystemTools::path(QStringLiteral("/bin/launchctl"));
}

QString readDomain(const QString &command, double limit)
{
    return CLIExecutor::runSync(launchctl(), {command, domainTarget()}, std::nullopt, limit,
                                std::nullopt, true);
}

bool isKeyPadding(QChar ch)
{
    return ch == QLatin1Char(' ') || ch == QLatin1Char('\t') || ch == QLatin1Char('"');
}

// Strips blanks and quotes from both ends only, so anything inside the key stays. A piece made of
// padding alone ends with begin equal to end and gives an empty string.
QString trimKey(const QString &piece)
{
    qsizetype begin = 0;
    qsizetype end = piece.size();
    while (begin < end && isKeyPadding(piece.at(begin))) {
        ++begin;
    }
    while (end > begin && isKeyPadding(piece.at(end - 1))) {
        --end;
    }
    return piece.mid(begin, end - begin);
}

} // namespace

// The pattern needs at least two characters: "a" is refused, "a.b" passes and "-ab" fails on its
// first character.
bool acceptsLabel(const QString &label)
{
    // Anchored over the whole text: "$" alone would also accept a final line feed.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-zA-Z0-9][a-zA-Z0-9_.-]+")));
    return !label.startsWith(QLatin1String("com.apple.")) && pattern.match(label).hasMatch();
}

QString domainTarget()
{
    return QStringLiteral("gui/") + QString::number(UserAccount::realUserId());
}

QFuture<Overrides> overrides(const StartupToolLimits &limits)
{
    // The limits are copied into the task, since the caller's reference may be gone by the time
    // the pool runs it.
    return QtConcurrent::run(pools::userInitiated(), [limits] { return overridesSync(limits); });
}

Overrides overridesSync(const StartupToolLimits &limits)
{
    return parseOverrides(readDomain(QStringLiteral("print-disabled"), limits.launchctlRead));
}

Overrides parseOverrides(const QString &output)
{
    Overrides result;
    const QString separator = QStringLiteral("=>");
    for (const QString &line : TextLines::split(output)) {
        const QStringList pieces = line.split(separator);
        // Exactly one separator leaves two pieces. The line "org.a.b" => disabled becomes the key
        // org.a.b without its quotes and the value false.
        if (pieces.size() != 2) {
            continue;
        }
        const QString key = trimKey(pieces.at(0));
        const QString value = TextLines::trimmedWithLineBreaks(pieces.at(1));
        // The words "true" and "false" answer whether the job is disabled, so they map the
        // opposite way round from how they read.
        if (value == QLatin1String("enabled") || value == QLatin1String("false")) {
            result.insert(key, true);
        } else if (value == QLatin1String("disabled") || value == QLatin1String("true")) {
            result.insert(key, false);
        }
    }
    return result;
}

QSet<QString> loadedLabelsSync(const StartupToolLimits &limits)
{
    try {
        return parseLoadedLabels(readDomain(QStringLiteral("print"), limits.launchctlRead));
    } catch (const std::exception &) {
        // The same empty set comes back when nothing is loaded or no block is found, so callers
        // cannot tell a failure from those cases.
        return {};
    }
}

QSet<QString> parseLoadedLabels(const QString &output)
{
    const QString opening = QStringLiteral("services = {");
    const qsizetype start = output.indexOf(opening);
    if (start < 0) {
        return {};
    }
    const qsizetype from = start + opening.size();
    // A second opening also ends the block, which matters when no "}" comes before it. Without
    // one, the length -1 takes the text to its end.
    const qsizetype next = output.indexOf(opening, from);
    QString block = output.mid(from, next < 0 ? -1 : next - from);
    const qsizetype brace = block.indexOf(QLatin1Char('}'));
    if (brace >= 0) {
        block.truncate(brace);
    }
    static const QRegularExpression blanks(QStringLiteral("\\s+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    QSet<QString> labels;
    for (const QString &line : block.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(blanks, Qt::SkipEmptyParts);
        // Empty parts are dropped, so indentation does not count as a field. A line such as "501 0
        // org.a.b" yields org.a.b, while a line with two or four fields is ignored.
        if (fields.size() == 3) {
            labels.insert(fields.at(2));
        }
    }
    return labels;
}

} // namespace kelvo::KelvoTool
