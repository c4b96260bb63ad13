#include "core/cli/MoleUninstallSession.h"

#include <QStringList>

namespace kelvo::MoleCLI {
namespace {

const QString kFilesHeader = QStringLiteral("Files to be removed:");
const QString kDryRunDone = QStringLiteral("Dry run complete");
const QString kPrompt = QStringLiteral("Enter confirm, ESC cancel:");

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x000A: // line feed
    case 0x000B: // line tabulation
    case 0x000C: // form feed
    case 0x000D: // carriage return
    case 0x0085: // next line
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
        return true;
    default:
        return false;
    }
}

// Only blanks and tabs count: other control characters are part of the engine's text.
bool isBlank(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trimmedBlanks(QStringView piece)
{
    qsizetype from = 0;
    qsizetype to = piece.size();
    while (from < to && isBlank(piece[from])) {
        ++from;
    }
    while (to > from && isBlank(piece[to - 1])) {
        --to;
    }
    return piece.sliced(from, to - from).toString();
}

// Every break character ends a piece on its own, so "\r\n" leaves an empty piece, which goes
// with the other empty ones.
QStringList lines(const QString &text)
{
    QStringList result;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || isLineBreak(text[i])) {
            const QString piece = trimmedBlanks(QStringView(text).sliced(start, i - start));
            if (!piece.isEmpty()) {
                result.append(piece);
            }
            start = i + 1;
        }
    }
    return result;
}

} // namespace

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
    qsizetype j = -1;
    for (qsizetype at = 0; at < previewLines.size(); ++at) {
        if (previewLines[at].contains(kDryRunDone)) {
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
