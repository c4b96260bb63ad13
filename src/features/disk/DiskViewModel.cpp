/*
 * Holds the state behind the Disk tab and carries out its actions: analysing a folder, searching
 * for large files, selecting, and moving the selection to the Trash. m_busy is the gate: an
 * analysis or an open confirmation raises it, and new scans, searches, picks and moves are refused
 * until it falls. A finished analysis replaces the entries and adjusts the path stack, while a
 * search is tied to a generation number and discarded once that has moved on. Each pick records
 * the item's identity, which is compared again before and after the confirmation. State changes
 * are announced through changed(), after which the screen reads everything anew.
 */
#include "features/disk/DiskViewModel.h"

#include "core/Concurrency.h"
#include "core/cli/CLIError.h"
#include "core/cli/FailureText.h"
#include "core/cli/MoleCLI.h"
#include "core/models/ByteFormatting.h"
#include "core/models/EntryPathIndex.h"
#include "core/safety/TrashMover.h"
#include "core/services/AnalyzeGrowthStore.h"
#include "features/disk/LargestFiles.h"
#include "platform/FileReveal.h"

#include <QDir>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace kelvo {
namespace {

// A future that has already finished, for calls that are refused: the caller can wait on it or
// chain to it as on a real one. Without start and finish it would stay pending.
QFuture<void> done()
{
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

// Fills only the services left empty, so a caller may replace one and keep the real ones for the
// rest.
DiskViewModel::Services withDefaults(DiskViewModel::Services services)
{
    if (!services.analyze) {
        services.analyze = [](const std::optional<QString> &path) {
            return MoleCLI::analyzeJSON(path);
        };
    }
    if (!services.diskSpace) {
        services.diskSpace = &FileSystemSpace::of;
    }
    if (!services.identity) {
        services.identity = [](const QString &path) {
            return TrashMover::identity(path, QDir::homePath());
        };
    }
    if (!services.moveToTrash) {
        services.moveToTrash = [](const QString &path, const ItemIdentity &expected) {
            return TrashMover::moveToTrash(path, expected);
        };
    }
    if (!services.reveal) {
        services.reveal = [](const QString &path) { FileReveal::reveal(path); };
    }
    if (!services.growth) {
        services.growth = &AnalyzeGrowthStore::shared();
    }
    return services;
}

// The path without "." and ".." pieces and doubled slashes, as a file location would have it.
QString standardised(const QString &path)
{
    // Works on the text alone: the disk is not asked and symbolic links are not followed.
    return QDir::cleanPath(path);
}

} // namespace

std::shared_ptr<DiskViewModel> DiskViewModel::create(Confirm confirm)
{
    return create(std::move(confirm), Services());
}

std::shared_ptr<DiskViewModel> DiskViewModel::create(Confirm confirm, Services services)
{
    // The model has to be owned by a shared_ptr from the start, because scan calls
    // shared_from_this, which throws on an object without such an owner.
    return std::shared_ptr<DiskViewModel>(
        new DiskViewModel(std::move(confirm), withDefaults(std::move(services))));
}

DiskViewModel::DiskViewModel(Confirm confirm, Services services)
    : m_confirm(std::move(confirm)), m_services(std::move(services))
{
}

void DiskViewModel::setSelecting(bool selecting)
{
    // Entering or leaving selection mode starts from an empty selection.
    m_selecting = selecting;
    m_selected.clear();
    m_pickedIdentities.clear();
    emit changed();
}

QString DiskViewModel::title() const
{
    if (m_pathStack.isEmpty()) {
        return QStringLiteral("Whole Disk");
    }
    // Cleaning first drops a trailing slash, so "/Library/Caches/" gives "Caches" and not an empty
    // name. The root has nothing after its slash and is returned whole.
    const QString cleaned = standardised(m_pathStack.last());
    return cleaned == QStringLiteral("/") ? cleaned
                                          : cleaned.mid(cleaned.lastIndexOf(QLatin1Char('/')) + 1);
}

qint64 DiskViewModel::total() const
{
    qint64 sum = 0;
    for (const AnalyzeEntry &entry : m_entries) {
        sum = ByteFormatting::saturatingAdd(sum, entry.size);
    }
    return sum;
}

// Ranks by the size of the change, whichever its direction: changes of +10, -30 and +20 come out
// as -30, +20, +10. The stable sort leaves equal changes in the order of m_entries, which is
// largest size first, and at most five are returned.
QList<AnalyzeEntry> DiskViewModel::topChanges() const
{
    QList<AnalyzeEntry> changed;
    for (const AnalyzeEntry &entry : m_entries) {
        if (m_changes.contains(entry.path)) {
            changed.append(entry);
        }
    }
    const auto magnitude = [this](const AnalyzeEntry &entry) {
        const qint64 change = m_changes.value(entry.path);
        // |LLONG_MIN| does not fit; it is the largest change there can be.
        return change == std::numeric_limits<qint64>::min()
                   ? std::numeric_limits<quint64>::max()
                   : quint64(change < 0 ? -change : change);
    };
    std::stable_sort(
        changed.begin(), changed.end(),
        [&](const AnalyzeEntry &a, const AnalyzeEntry &b) { return magnitude(a) > magnitude(b); });
    if (changed.size() > 5) {
        changed.resize(5);
    }
    return changed;
}

// A scan asked for while busy is dropped, not queued. No path means the whole disk. The returned
// future finishes after the result has been taken in, so a waiting caller sees the new entries.
QFuture<void> DiskViewModel::scan(const std::optional<QString> &path,
                                  std::shared_ptr<const bool> abandoned)
{
    if (m_busy) {
        return done();
    }
    m_busy = true;
    m_status.clear();
    emit changed();

    // The continuation holds the model, so an analysis ends (and clears busy) even after
    // its screen is gone.
    auto self = shared_from_this();
    // The continuation takes the future rather than its value, so it also runs when the engine
    // fails and can turn the failure into a status text. Naming `this` as context runs it on the
    // model's thread, where the state may be changed.
    return m_services.analyze(path).then(
        this, [self, path, abandoned](QFuture<AnalyzePayload> run) {
            std::optional<AnalyzePayload> payload;
            try {
                run.waitForFinished(); // rethrows the engine's failure
                if (run.resultCount() == 0) {
                    throw CLIError::cancelled();
                }
                payload = run.result();
            } catch (...) {
                self->m_status = describeFailure(std::current_exception());
            }
            // A failed or abandoned run leaves the entries, the changes and the path stack as they
            // were; only busy is cleared.
            if (payload && !(abandoned && *abandoned)) {
                self->finishScan(path, *payload);
            } else {
                self->m_busy = false;
                emit self->changed();
            }
        });
}

void DiskViewModel::finishScan(const std::optional<QString> &path, const AnalyzePayload &payload)
{
    // Runs first because selection, search and found files all refer to the entries about to be
    // replaced. m_busy is still set while this emits changed.
    showFolder();

    // The first entry of each path with a size, largest first, equal sizes in the engine's
    // order: sorted as sizes and places, then each copied once.
    const QList<AnalyzeEntry> &listed = payload.entries;
    EntryPathIndex seen(listed);
    std::vector<std::pair<qint64, qsizetype>> order;
    order.reserve(static_cast<size_t>(listed.size()));
    for (qsizetype i = 0; i < listed.size(); ++i) {
        // The size is tested before the path is entered, so an entry with a negative size does not
        // block a later one with the same path. A size of zero is kept.
        if (listed[i].size >= 0 && seen.insertFirst(i)) {
            order.emplace_back(listed[i].size, i);
        }
    }
    // Sizes 5, 9, 5 give the pairs (9,1), (5,0), (5,2). The place settles ties, so the plain sort
    // has one possible outcome.
    std::sort(order.begin(), order.end(), [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    // Copied in the engine's order, where the texts lie side by side in memory.
    std::vector<qsizetype> place(static_cast<size_t>(listed.size()), -1);
    // Turns the order round, from rank to place into place to rank: the example gives 1, 0, 2.
    // Entries left out keep -1 and are skipped in the copy.
    for (size_t rank = 0; rank < order.size(); ++rank) {
        place[static_cast<size_t>(order[rank].second)] = static_cast<qsizetype>(rank);
    }
    QList<AnalyzeEntry> entries(static_cast<qsizetype>(order.size()));
    for (qsizetype i = 0; i < listed.size(); ++i) {
        if (const qsizetype rank = place[static_cast<size_t>(i)]; rank >= 0) {
            entries[rank] = listed[i];
        }
    }
    m_entries = std::move(entries);
    // Needs the new m_entries in place. The whole disk has no path and is compared under a key of
    // its own.
    m_changes = m_services.growth->compare(m_entries, path.value_or(AnalyzeGrowthStore::kOverview));

    // A path already on the stack cuts off what lies above it: with A, B, C, scanning B leaves A,
    // B, and scanning C again changes nothing. An unknown path is put on top.
    if (!path) {
        m_pathStack.clear();
    } else if (const qsizetype at = m_pathStack.indexOf(*path); at >= 0) {
        m_pathStack.resize(at + 1);
    } else {
        m_pathStack.append(*path);
    }
    readDiskSpace(path);
    m_busy = false;
    emit changed();
}

void DiskViewModel::readDiskSpace(const std::optional<QString> &path)
{
    const std::optional<FileSystemSpace> space =
        m_services.diskSpace(path.value_or(QStringLiteral("/")));
    // When the volume cannot be read, the earlier figures stay. Free space larger than the size
    // would give a negative use, which is set to 0 below.
    if (!space) {
        return;
    }
    m_capacity = space->size;
    const qint64 used = space->size - space->free;
    m_used = used >= 1 ? used : 0;
}

void DiskViewModel::showFolder()
{
    // Cancelling only asks the search to stop, and its result may already be on the way. Raising
    // the generation is what keeps that result from being shown.
    ++m_generation;
    m_search.cancel();
    m_searching = false;
    m_largest = false;
    m_selecting = false;
    m_selected.clear();
    m_pickedIdentities.clear();
    m_files.clear();
    emit changed();
}

void DiskViewModel::activate(const AnalyzeEntry &entry)
{
    if (m_busy) {
        return;
    }
    // While selecting, a click adds or removes the item. Its identity is stored at the moment of
    // picking, so trashSelected can tell whether another item has since taken the path; an item
    // without an identity is refused. m_selected and m_pickedIdentities must hold the same paths.
    if (m_selecting) {
        if (m_selected.remove(entry.path)) {
            m_pickedIdentities.remove(entry.path);
            m_status.clear();
        } else if (const std::optional<ItemIdentity> identity = m_services.identity(entry.path)) {
            m_status.clear();
            m_selected.insert(entry.path);
            m_pickedIdentities.insert(entry.path, *identity);
        } else {
            m_status = kProtectedText;
        }
        emit changed();
        return;
    }
    if (entry.is_dir == true) {
        scan(entry.path);
        return;
    }
    m_services.reveal(entry.path);
}

void DiskViewModel::findFiles()
{
    if (m_largest || m_busy) {
        return;
    }
    // Must come before the flags and the generation are set: it resets both flags and raises the
    // number, so a generation read earlier would make the search discard its own result.
    showFolder();
    m_largest = true;
    m_searching = true;
    emit changed();

    const int generation = m_generation;
    // The worker gets its own list and never touches m_entries, which may change on this thread
    // meanwhile.
    const QList<AnalyzeEntry> starting = m_entries;
    m_search = QtConcurrent::run(
        pools::utility(), [starting](QPromise<std::optional<QList<AnalyzeEntry>>> &promise) {
            promise.addResult(
                LargestFiles::find(starting, [&promise] { return promise.isCanceled(); }));
        });
    // Published only while the model lives and still shows this search.
    const std::weak_ptr<DiskViewModel> weak = weak_from_this();
    whenFinished(this, m_search,
                 [weak, generation](QFuture<std::optional<QList<AnalyzeEntry>>> finished) {
                     const std::shared_ptr<DiskViewModel> self = weak.lock();
                     if (!self || !succeeded(finished) || !finished.result() ||
                         self->m_generation != generation) {
                         return;
                     }
                     self->m_files = *finished.result();
                     self->m_searching = false;
                     emit self->changed();
                 });
}

bool DiskViewModel::confirm(const Confirmation &question) const
{
    // Without a function to ask, the answer is no and nothing is moved.
    return m_confirm && m_confirm(question);
}

QFuture<void> DiskViewModel::trashSelected()
{
    QStringList items(m_selected.cbegin(), m_selected.cend());
    // A set has no fixed order; sorting gives the question and the moves the same one each time.
    std::sort(items.begin(), items.end());
    if (m_busy || items.isEmpty()) {
        return done();
    }
    // The selection must be what is shown.
    QSet<QString> shown;
    for (const AnalyzeEntry &row : rows()) {
        shown.insert(row.path);
    }
    const QString home = QDir::homePath();
    for (const QString &item : std::as_const(items)) {
        // One unfit path refuses the whole move, not just that item: each must be on show,
        // absolute, and neither the root nor the home folder.
        if (!shown.contains(item) || !item.startsWith(QLatin1Char('/')) ||
            standardised(item) == QStringLiteral("/") || item == home) {
            return done();
        }
    }
    // Each still the item picked, none inside another.
    QHash<QString, ItemIdentity> recorded;
    for (const QString &item : std::as_const(items)) {
        const std::optional<ItemIdentity> now = m_services.identity(item);
        const auto picked = m_pickedIdentities.constFind(item);
        // The added slash keeps the test to whole names: "/a/b" lies inside "/a", but "/ab" does
        // not. Moving the outer folder would take the inner item along before its own turn.
        const bool nested = std::any_of(items.cbegin(), items.cend(), [&](const QString &other) {
            return item.startsWith(other + QLatin1Char('/'));
        });
        if (!now || picked == m_pickedIdentities.constEnd() || *picked != *now || nested) {
            m_status = kSelectionChangedText;
            emit changed();
            return done();
        }
        recorded.insert(item, *now);
    }

    // Events may still arrive while the question is open, so busy holds off scans, searches and
    // picks. setSelecting and showFolder do not look at busy, which is why the selection is
    // compared again after the answer.
    m_busy = true;
    emit changed();
    const bool confirmed =
        confirm({QStringLiteral("Move %1 selected items to Trash?").arg(items.size()),
                 items.join(QLatin1Char('\n')),
                 {QStringLiteral("Cancel"), QStringLiteral("Continue")}});
    m_busy = false;
    emit changed();
    if (!confirmed || m_selected != QSet<QString>(items.cbegin(), items.cend())) {
        return done();
    }

    // Time has passed during the question, so identities are read once more. All are checked
    // before the first move; a single mismatch leaves every item where it is.
    for (const QString &item : std::as_const(items)) {
        if (m_services.identity(item) != recorded.value(item)) {
            m_status = kItemsChangedText;
            emit changed();
            return done();
        }
    }
    QSet<QString> failures;
    QSet<QString> moved;
    // A failed item does not stop the others; each ends up in exactly one of the two sets.
    for (const QString &item : std::as_const(items)) {
        (m_services.moveToTrash(item, recorded.value(item)) ? moved : failures).insert(item);
    }
    m_selected = failures;
    for (auto it = m_pickedIdentities.begin(); it != m_pickedIdentities.end();) {
        it = failures.contains(it.key()) ? std::next(it) : m_pickedIdentities.erase(it);
    }
    // No rescan in this case: scan would clear the status, and taking in its result would drop the
    // selection of the failed items.
    if (!failures.isEmpty()) {
        // What went to the Trash leaves the listing; the failed ones stay, still selected.
        forget(moved);
        m_status = QStringLiteral("%1 items could not be moved to Trash.").arg(failures.size());
        emit changed();
        return done();
    }
    emit changed();
    // With everything moved, the folder on show is analysed again, which also renews the sizes,
    // changes and disk space.
    return scan(m_pathStack.isEmpty() ? std::nullopt : std::optional<QString>(m_pathStack.last()));
}

void DiskViewModel::forget(const QSet<QString> &moved)
{
    const auto gone = [&moved](const AnalyzeEntry &entry) { return moved.contains(entry.path); };
    // An item can be in the folder's entries and among the files found, so both lists are cleared
    // of it. total() follows by itself, as it adds up m_entries at each call.
    m_entries.removeIf(gone);
    m_files.removeIf(gone);
    for (const QString &path : moved) {
        m_changes.remove(path);
    }
}

} // namespace kelvo
