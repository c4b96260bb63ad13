// The largest-files walk over a folder written from the input: every regular file below it is
// visited exactly once with its size, nothing outside it, nothing inside a package folder.
#include "platform/FileWalk.h"
#include "platform/FileProbe.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QHash>

#include "support/FakeTree.h"
#include "support/FuzzInput.h"

namespace {

// Walks one tree twice and compares the results as maps from path to size. A plain QDirIterator
// listing, filtered by this helper, gives the expected map, and FileWalk's callback fills the
// other.
bool insidePackage(const QString &relative)
{
    const QStringList parts = relative.split(QLatin1Char('/'));
    // The last part is the file itself and is not tested, so only folders above it can hide it.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const qsizetype dot = parts[i].lastIndexOf(QLatin1Char('.'));
        // With dot > 0, a folder whose only dot leads its name, such as ".app", is not taken for a
        // package.
        if (dot > 0 && kelvo::FileProbe::hasPackageExtension(parts[i])) {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace kelvo;
    static fuzz::FakeTree tree;
    tree.write(data, size);
    const QString root = tree.root();

    QHash<QString, qint64> expected;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!insidePackage(path.mid(root.size() + 1))) {
            expected.insert(path, QFileInfo(path).size());
        }
    }

    QHash<QString, qint64> visited;
    const FileWalk::Outcome outcome = FileWalk::regularFiles(
        root, [] { return false; },
        [&](const FileWalk::File &file) {
            const QString path = file.path();
            KELVO_FUZZ_CHECK(path.startsWith(root + QLatin1Char('/')));
            // Checked before the insert, which would overwrite the first entry and hide a second
            // visit from the final comparison.
            KELVO_FUZZ_CHECK(!visited.contains(path));
            visited.insert(path, file.size());
        });
    KELVO_FUZZ_CHECK(outcome == FileWalk::Outcome::Finished);
    KELVO_FUZZ_CHECK(visited == expected);
    return 0;
}
