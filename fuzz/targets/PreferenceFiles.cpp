// Quiet's preference-domain files: the domain's file (before the first NUL) and its managed
// copy (after it), each written only when not empty. A file that cannot be read or parsed is
// never written over; one that is read is written back in its own form with every other key
// kept and the new one set.
#include "platform/PreferenceFiles.h"
#include "platform/PropertyList.h"
#include "platform/SystemTools.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/FuzzInput.h"

namespace {

using namespace kelvo;

// Predicts from a separate parse of the input what the store should read and save, then compares.
// One store object loads the domain with its first synchronize, takes a new key, and writes with
// its second. The file on disk is then read back through this helper and held against the
// prediction.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir scratch;
    const QString root = scratch.path() + QStringLiteral("/Preferences");
    const QString managed = scratch.path() + QStringLiteral("/Managed");
    // Points both preference roots into the scratch folder, before the store is created, so the
    // run works on its own files.
    SystemPaths::table().setOverride(QString::fromLatin1(PreferenceFiles::kPreferencesRoot), root);
    SystemPaths::table().setOverride(QString::fromLatin1(PreferenceFiles::kManagedRoot), managed);
    // The scratch folder is static and outlives a run, so files left by the last input must go, or
    // an empty half would read the old one.
    QDir(root).removeRecursively();
    QDir(managed).removeRecursively();
    QDir().mkpath(root);
    QDir().mkpath(managed);

    const QString domain = QStringLiteral("com.kelvo.fuzz");
    const QString path = root + QLatin1Char('/') + PreferenceFiles::fileName(domain);
    const auto [file, forced] = fuzz::split(data, size);
    if (!file.isEmpty()) {
        writeFile(path, file);
    }
    if (!forced.isEmpty()) {
        writeFile(managed + QLatin1Char('/') + PreferenceFiles::fileName(domain), forced);
    }
    const std::optional<PropertyList::Document> document =
        file.isEmpty() ? std::nullopt : PropertyList::parse(file);
    // No file counts as readable and gives an empty map; a file that parses to something other
    // than a dictionary does not.
    const bool readable =
        file.isEmpty() || (document && document->root.metaType().id() == QMetaType::QVariantMap);
    const QVariantMap before = document && readable ? document->root.toMap() : QVariantMap();

    PreferenceFiles store;
    KELVO_FUZZ_CHECK(store.synchronize(domain) == readable);
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const std::optional<QVariant> value = store.value(it.key(), domain);
        KELVO_FUZZ_CHECK(value && PropertyList::toXml(*value) == PropertyList::toXml(it.value()));
        store.isForced(it.key(), domain);
    }
    store.isForced(QStringLiteral("AppleShowAllFiles"), domain);

    const QString key = QStringLiteral("KelvoFuzzKey");
    store.setValue(key, QVariant(true), domain);
    const bool written = store.synchronize(domain);
    if (!readable) {
        // The pending key must not force a save: synchronize reports failure and the file keeps
        // its exact bytes.
        KELVO_FUZZ_CHECK(!written);
        KELVO_FUZZ_CHECK(readFile(path) == file);
        return 0;
    }
    // Saving may also fail for a readable domain; then there is no new file to compare.
    if (!written) {
        return 0;
    }
    const std::optional<PropertyList::Document> after = PropertyList::parse(readFile(path));
    KELVO_FUZZ_CHECK(after && after->root.metaType().id() == QMetaType::QVariantMap);
    // An existing file keeps its format, and a newly created one is binary.
    KELVO_FUZZ_CHECK(after->format == (document ? document->format : PropertyList::Format::Binary));
    QVariantMap expected = before;
    // The insert replaces a value the input already had under this key, as the save must.
    expected.insert(key, true);
    KELVO_FUZZ_CHECK(PropertyList::toXml(after->root) == PropertyList::toXml(expected));
    return 0;
}
