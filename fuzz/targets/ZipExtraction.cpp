// Zip extraction into a scratch folder: nothing is written outside it, and no symbolic link
// it creates points out of it.
#include "platform/ZipArchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <exception>

#include "support/FuzzInput.h"

namespace {

// Compares whole path components: with the folder /s/contents, /s/contents/a passes but
// /s/contents-old/a fails, because the slash belongs to the prefix. cleanPath folds ".." first, so
// /s/contents/../x becomes /s/x and fails. The folder itself must already be clean.
bool inside(const QString &path, const QString &folder)
{
    const QString clean = QDir::cleanPath(path);
    return clean == folder || clean.startsWith(folder + QLatin1Char('/'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace kelvo;
    // Static, so runs in one process share the folder and each must first clear what the last one
    // extracted.
    static QTemporaryDir scratch;
    const QString root = QDir::cleanPath(scratch.path());
    const QString archive = root + QStringLiteral("/update.zip");
    const QString destination = root + QStringLiteral("/contents");
    QDir(destination).removeRecursively();
    QDir().mkpath(destination);
    {
        // This block closes the file, which flushes it, before the archive is opened for
        // extraction.
        QFile file(archive);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return 0;
        }
        file.write(fuzz::bytes(data, size));
    }
    // Rejecting the input by an exception is a normal outcome; the checks below still run on
    // whatever was written before it.
    try {
        ZipArchive::extract(archive, destination);
    } catch (const std::exception &) {
    }

    // Only the archive and the destination may be in the scratch folder.
    const QStringList top =
        QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : top) {
        KELVO_FUZZ_CHECK(name == QStringLiteral("update.zip") ||
                         name == QStringLiteral("contents"));
    }
    // Without FollowSymlinks the walk lists links but does not enter them, and QDir::System keeps
    // links whose target is missing.
    QDirIterator it(destination,
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        KELVO_FUZZ_CHECK(inside(entry.filePath(), destination));
        if (entry.isSymLink()) {
            const QString target = QFile::symLinkTarget(entry.filePath());
            const QString raw = QFileInfo(entry.filePath()).symLinkTarget();
            KELVO_FUZZ_CHECK(inside(raw.isEmpty() ? target : raw, destination));
        }
    }
    return 0;
}
