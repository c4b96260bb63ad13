#include "core/cli/MoleUninstallSession.h"

#include "core/models/TextLines.h"

#include <QStringList>

#include <algorithm>
#include <optional>
#include <utility>

namespace kelvo::MoleCLI {
namespace {

const QString kFilesHeader = QStringLiteral("Files to be removed:");
const QString kDryRunDone = QStringLiteral("Dry run complete");
const QString kPrompt = QStringLiteral("Enter confirm, ESC cancel:");

// The engine's lines without their indentation and trailing blanks, blank lines dropped: every
// break character ends a piece on its own, so "\r\n" leaves an empty piece, which goes too.
QStringList lines(const QString &text)
{
    QStringList result;
    for (const QString &piece : TextLines::split(text)) {
        QString line = TextLines::trimmed(piece);
        if (!line.isEmpty()) {
            result.append(std::move(line));
        }
    }
    return result;
}

bool isPromptLine(const QString &line, const QString &number)
{
    return line.contains(QStringLiteral("Remove ") + number + QStringLiteral(" app")) &&
           line.endsWith(kPrompt);
}

bool endsPreviewPlan(const QString &line, const QString &number)
{
    if (line.contains(kDryRunDone, Qt::CaseInsensitive) || isPromptLine(line, number)) {
        return true;
    }
    return std::all_of(line.begin(), line.end(), [](QChar c) { return c == QLatin1Char('='); });
}

// "3. Visual Studio Code  412.5MB  |  Last: 2w ago": the app's name ends at the first two
// blanks. Empty when the line is no numbered row.
std::optional<QString> numberedRowName(const QString &line)
{
    qsizetype at = 0;
    while (at < line.size() && line.at(at).isDigit() && line.at(at).unicode() < 0x80) {
        ++at;
    }
    if (at == 0 || at + 1 >= line.size() || line.at(at) != QLatin1Char('.') ||
        !TextLines::isSpaceOrTab(line.at(at + 1).unicode())) {
        return std::nullopt;
    }
    const QString rest = TextLines::trimmed(QStringView(line).mid(at + 1));
    const qsizetype gap = rest.indexOf(QStringLiteral("  "));
    return TextLines::trimmed(gap < 0 ? QStringView(rest) : QStringView(rest).left(gap));
}

} // namespace

bool matchesAppList(const QString &live, const QStringList &names)
{
    if (names.isEmpty()) {
        return false;
    }
    const QString heading =
        QStringLiteral("Matched ") + QString::number(names.size()) + QStringLiteral(" app(s):");
    const QStringList liveLines = lines(live);
    qsizetype at = 0;
    while (at < liveLines.size() && !liveLines[at].contains(heading)) {
        ++at;
    }
    if (at == liveLines.size()) {
        return false;
    }
    QStringList listed;
    for (++at; at < liveLines.size(); ++at) {
        const std::optional<QString> name = numberedRowName(liveLines[at]);
        if (!name) {
            break;
        }
        listed.append(*name);
    }
    QStringList reviewed = names;
    listed.sort();
    reviewed.sort();
    return listed == reviewed;
}

bool matchesPlan(const QString &preview, const QString &live, int count)
{
    if (count < 1) {
        return false;
    }
    const QString number = QString::number(count);
    if (!live.contains(QStringLiteral("Matched ") + number + QStringLiteral(" app(s):"))) {
        return false;
    }

    const QStringList previewLines = lines(preview);
    const QStringList liveLines = lines(live);

    const qsizetype i = previewLines.indexOf(kFilesHeader);
    if (i < 0) {
        return false;
    }
    // The plan ends at the dry run's closing line, at the divider current releases print
    // before it, or at the prompt line they print in a dry run too.
    qsizetype j = -1;
    for (qsizetype at = 0; at < previewLines.size(); ++at) {
        if (endsPreviewPlan(previewLines[at], number)) {
            j = at;
            break;
        }
    }
    if (j < 0 || j <= i + 1) {
        return false;
    }

    const qsizetype n = liveLines.size();
    const qsizetype k = liveLines.indexOf(kFilesHeader);
    if (k < 0 || k >= n - 1) {
        return false;
    }
    const QString &last = liveLines.last();
    if (!last.contains(QStringLiteral("Remove ") + number + QStringLiteral(" app")) ||
        !last.endsWith(kPrompt)) {
        return false;
    }

    return liveLines.mid(k, n - 1 - k) == previewLines.mid(i, j - i);
}

} // namespace kelvo::MoleCLI
