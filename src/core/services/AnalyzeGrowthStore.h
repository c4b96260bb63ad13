#pragma once

#include "core/models/AnalyzeEntry.h"

#include <QHash>
#include <QList>
#include <QString>

namespace kelvo {

// What each analysed folder held at its last analysis during this run, so the next analysis
// of the same folder can tell what grew or shrank. Memory only; lives on the GUI thread for the
// whole run, past every Disk map screen.
class AnalyzeGrowthStore
{
public:
    // The key of the whole-disk overview; a folder's key is its path text, exactly as analysed.
    static inline const QString kOverview = QStringLiteral("overview");

    static AnalyzeGrowthStore &shared();

    // The size change in bytes of every entry the previous analysis under `key` also listed
    // (zero included); then remembers these entries' sizes under `key` in place of the old ones.
    QHash<QString, qint64> compare(const QList<AnalyzeEntry> &entries, const QString &key);

private:
    // The last listing under each key, shared with whoever listed it.
    QHash<QString, QList<AnalyzeEntry>> m_last;
};

} // namespace kelvo
