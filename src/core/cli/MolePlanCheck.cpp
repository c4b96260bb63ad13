#include "core/cli/MoleUninstallSession.h"

#include "core/models/TextLines.h"

#include <QStringList>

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
