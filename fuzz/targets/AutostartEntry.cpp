// The login item's autostart entry: whatever file is in its place (before the first NUL) is
// read without harm, and after registering the executable named after it, the entry is ours,
// exactly as written, and reads as enabled.
#include "platform/AutostartLoginItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace kelvo;
    static QTemporaryDir scratch;
    qputenv("XDG_CONFIG_HOME", scratch.path().toUtf8());
    const QString path = AutostartLoginItem::entryPath();
    QDir(scratch.path() + QStringLiteral("/autostart")).removeRecursively();
    QDir().mkpath(QFileInfo(path).path());

    const auto [file, executable] = fuzz::split(data, size);
    {
        QFile entry(path);
        if (entry.open(QIODevice::WriteOnly)) {
            entry.write(file);
        }
    }
    AutostartLoginItem item(QString::fromUtf8(executable));
    item.status();
    try {
        item.registerItem();
    } catch (const FileSystemError &) {
        return 0;
    }
    QFile written(path);
    KELVO_FUZZ_CHECK(written.open(QIODevice::ReadOnly));
    KELVO_FUZZ_CHECK(written.readAll() == AutostartLoginItem::entry(QString::fromUtf8(executable)));
    KELVO_FUZZ_CHECK(item.status() == LoginItemService::Status::Enabled);
    return 0;
}
