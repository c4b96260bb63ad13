// The stale-installer list over a home folder written from the input ("Downloads/…",
// "Desktop/…"): only direct entries named "*.dmg" or "*.pkg", those of Downloads first, each
// folder's in name order.
#include "core/services/InstallerScanner.h"
#include "core/models/LocalizedOrder.h"

#include <QFileInfo>

#include "support/FakeTree.h"
#include "support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace kelvo;
    static fuzz::FakeTree tree;
    tree.write(data, size);
    qputenv("HOME", tree.root().toUtf8());
    const QString home = QFileInfo(tree.root()).canonicalFilePath();

    const QList<StaleInstaller> found = InstallerScanner::findStaleInstallers();
    QString lastFolder;
    QString lastName;
    bool desktop = false;
    for (const StaleInstaller &installer : found) {
        const QString name = installer.fileName();
        const QString folder = installer.path.chopped(name.size() + 1);
        KELVO_FUZZ_CHECK(!name.isEmpty() && InstallerScanner::hasInstallerExtension(name));
        KELVO_FUZZ_CHECK(folder == home + QStringLiteral("/Downloads") ||
                         folder == home + QStringLiteral("/Desktop"));
        if (folder.endsWith(QStringLiteral("/Desktop"))) {
            desktop = true;
        } else {
            KELVO_FUZZ_CHECK(!desktop);
        }
        if (folder == lastFolder) {
            KELVO_FUZZ_CHECK(!LocalizedOrder()(name, lastName));
        }
        lastFolder = folder;
        lastName = name;
    }
    return 0;
}
