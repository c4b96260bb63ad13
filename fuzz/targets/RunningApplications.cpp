// Whether an app bundle has a running process, over a fake process table written from the
// input ("proc/<pid>/cmdline"): a process whose command starts inside the bundle is always
// found.
#include "platform/RunningApplications.h"
#include "platform/KernelFiles.h"

#include <QDir>
#include <QFile>

#include "support/FuzzInput.h"
#include "support/KernelTree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace kelvo;
    const QString proc = fuzz::writeKernelTree(data, size) + QStringLiteral("/proc");

    const QString bundle = QStringLiteral("/Applications/Fuzz.app");
    bool inside = false;
    for (const QString &name : QDir(proc).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        name.toULongLong(&number);
        QFile cmdline(proc + QLatin1Char('/') + name + QStringLiteral("/cmdline"));
        if (!number || name.startsWith(QLatin1Char('+')) || !cmdline.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray words = cmdline.readAll();
        inside =
            inside || QFile::decodeName(words.left(words.indexOf('\0'))).startsWith(bundle + u'/');
    }
    const std::optional<bool> running = RunningApplications::anyInside(bundle);
    KELVO_FUZZ_CHECK(!inside || running == true);
    return 0;
}
