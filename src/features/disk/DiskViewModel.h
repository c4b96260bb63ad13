#pragma once

#include "core/models/AnalyzeEntry.h"
#include "core/models/AnalyzePayload.h"
#include "platform/FileSystemSpace.h"
#include "platform/ItemIdentity.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace kelvo {

class AnalyzeGrowthStore;

// The Disk map's state and actions: the engine's analysis of one folder (or of the whole
// disk) as a listing, drilling in and out, the growth since the last analysis of the same
// folder, the 50 largest files below the listing, and the guarded move of chosen items to the
// Trash. Lives on the GUI thread; held by std::shared_ptr, and an analysis in flight holds it
// too.
class DiskViewModel : public QObject, public std::enable_shared_from_this<DiskViewModel>
{
    Q_OBJECT

public:
    static inline const QString kProtectedText = QStringLiteral(
        "Protected location. Select individual items inside Downloads, Desktop, Documents, "
        "Music, Movies or Pictures. Use Finder to review other locations.");
    static inline const QString kSelectionChangedText =
        QStringLiteral("Selection changed or contains overlapping folders. Review it again.");
    static inline const QString kItemsChangedText =
        QStringLiteral("Items changed during review. Rescan before continuing.");

    // A warning alert; "Cancel" comes first, the confirming button second.
    struct Confirmation
    {
        QString message;
        QString informativeText;
        QStringList buttons;
    };
    // Answers true only for the confirming (second) button.
    using Confirm = std::function<bool(const Confirmation &)>;

    // What the model acts on outside itself; each one left empty is the real one.
    struct Services
    {
        std::function<QFuture<AnalyzePayload>(const std::optional<QString> &)> analyze;
        std::function<std::optional<FileSystemSpace>(const QString &)> diskSpace;
        // The identity of an item that may go to the Trash; nothing for a protected one.
        std::function<std::optional<ItemIdentity>(const QString &)> identity;
        std::function<bool(const QString &, const ItemIdentity &)> moveToTrash;
        std::function<void(const QString &)> reveal;
        AnalyzeGrowthStore *growth = nullptr;
    };

    // Idle: nothing listed, nothing selected; starts no work.
    static std::shared_ptr<DiskViewModel> create(Confirm confirm = {});
    static std::shared_ptr<DiskViewModel> create(Confirm confirm, Services services);

    void setConfirm(Confirm confirm) { m_confirm = std::move(confirm); }

    const QList<AnalyzeEntry> &entries() const { return m_entries; }
    const QStringList &pathStack() const { return m_pathStack; }
    const QSet<QString> &selected() const { return m_selected; }
    const QString &status() const { return m_status; }
    bool busy() const { return m_busy; }
    bool selecting() const { return m_selecting; }
    void setSelecting(bool selecting);
    bool largest() const { return m_largest; }
    const QList<AnalyzeEntry> &files() const { return m_files; }
    bool searching() const { return m_searching; }
    const QHash<QString, qint64> &changes() const { return m_changes; }
    qint64 capacity() const { return m_capacity; }
    qint64 used() const { return m_used; }

    // What the list and the treemap show: the largest files in that mode, else the entries.
    const QList<AnalyzeEntry> &rows() const { return m_largest ? m_files : m_entries; }
    // "Whole Disk", or the name of the folder shown.
    QString title() const;
    // The bytes of the folder listing (in every mode), held at the 64-bit limit.
    qint64 total() const;
    // At most five entries with the largest change, largest first.
    QList<AnalyzeEntry> topChanges() const;

    // Analyses the folder (nothing: the whole disk) and lists it; the future finishes when the
    // analysis has ended (at once while busy). An analysis whose `abandoned` flag is set by
    // the time the engine answers drops its result and only clears busy.
    QFuture<void> scan(const std::optional<QString> &path,
                       std::shared_ptr<const bool> abandoned = nullptr);
    // Back to the plain folder listing: ends the largest-files search and selection mode.
    void showFolder();
    // A tap on a row or tile: select it, open the folder, or reveal the file.
    void activate(const AnalyzeEntry &entry);
    // The 50 largest files below the listing, walked off the GUI thread.
    void findFiles();
    // Moves the selected items to the Trash after the checks, the alert and a last check that
    // each is still the item chosen. The future finishes when it has ended.
    QFuture<void> trashSelected();

signals:
    void changed();

private:
    DiskViewModel(Confirm confirm, Services services);

    void finishScan(const std::optional<QString> &path, const AnalyzePayload &payload);
    void readDiskSpace(const std::optional<QString> &path);
    void forget(const QSet<QString> &moved);
    bool confirm(const Confirmation &question) const;

    QList<AnalyzeEntry> m_entries;
    QStringList m_pathStack;
    QSet<QString> m_selected;
    QString m_status;
    bool m_busy = false;
    bool m_selecting = false;
    bool m_largest = false;
    QList<AnalyzeEntry> m_files;
    bool m_searching = false;
    QHash<QString, qint64> m_changes;
    qint64 m_capacity = 0;
    qint64 m_used = 0;

    QFuture<std::optional<QList<AnalyzeEntry>>> m_search;
    int m_generation = 0;
    // The identity of each selected item, taken when the user picked it: the move takes only
    // that very item.
    QHash<QString, ItemIdentity> m_pickedIdentities;

    Confirm m_confirm;
    Services m_services;
};

} // namespace kelvo
