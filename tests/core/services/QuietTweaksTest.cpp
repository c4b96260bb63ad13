/*
 * Checks that preferences can be applied and later put back, by way of a record file that holds
 * the old and the written value of each changed key. Most tests are cases in a table: each sets up
 * a fake store, runs its steps through one QuietTweaks object, then compares the store, the file
 * and sometimes the exact store calls. The order within apply is central: read a key, save its
 * entry, then write it, so a failure part way leaves a record that restore can use. The remaining
 * tests cover the file's format, its default place and file system failures.
 */
#include "core/services/QuietTweaks.h"

#include "core/services/QuietAICatalog.h"
#include "platform/FoundationError.h"
#include "support/CaseNames.h"
#include "support/FakeFileSystem.h"
#include "support/FakeQuietPrefs.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using Records = QuietTweaks::Records;
using Record = QuietTweaks::Record;
using Code = FoundationError::Code;

using test::FakeQuietPrefs;

// An unknown key records a failure and still returns an empty row, because the function must
// return something; the test goes on but has already failed.
QuietTweak row(const QString &key)
{
    for (const QuietTweak &tweak : QuietAICatalog::tweaks()) {
        if (tweak.key == key) {
            return tweak;
        }
    }
    ADD_FAILURE() << "no catalogue row " << key.toStdString();
    return {};
}

QList<QuietTweak> rows(const QStringList &keys)
{
    QList<QuietTweak> list;
    for (const QString &key : keys) {
        // Keeps the order of the keys, which is the order apply takes them in; the cases with a
        // failure part way depend on it.
        list << row(key);
    }
    return list;
}

// One step of a case and what it must give: a count, or a failure with its code.
struct Step
{
    // UserSets is a change made straight in the fake store, without QuietTweaks knowing. It gives
    // no result, so the loop skips the check.
    enum Kind { Apply, Restore, UserSets };
    Kind kind;
    QStringList keys;          // Apply: the rows; UserSets: the one key
    std::optional<bool> value; // UserSets
    // A variant keeps the two apart: a count never equals an error code, even if their numbers are
    // the same.
    std::variant<int, Code> result = 0;
};

Step apply(QStringList keys, std::variant<int, Code> result)
{
    return {Step::Apply, std::move(keys), std::nullopt, result};
}
Step restore(std::variant<int, Code> result)
{
    return {Step::Restore, {}, std::nullopt, result};
}
Step userSets(const QString &key, std::optional<bool> value)
{
    return {Step::UserSets, {key}, value, 0};
}

struct Case
{
    std::string name;
    QMap<QString, std::optional<bool>> before;
    std::optional<QByteArray> undoFile; // none: no file at first
    QSet<QString> failRead;
    QSet<QString> failWrite;
    QList<Step> steps;
    // An empty value means the key must be unset in the store; a key not listed here is not
    // checked.
    QMap<QString, std::optional<bool>> after; // keys checked at the end
    // none: no file at the end; a text: the file is these bytes exactly.
    std::variant<std::nullopt_t, Records, QByteArray> file = std::nullopt;
    // An empty list is a check of its own: the store must not have been touched. Without a list
    // the calls are not looked at.
    std::optional<QStringList> calls; // when given, exactly these store calls
};

const QString kPathbar = QStringLiteral("ShowPathbar");
const QString kRecents = QStringLiteral("show-recents");
const QString kExtensions = QStringLiteral("AppleShowAllExtensions");
const QString kSiri = QStringLiteral("allowAssistant");
// Valid JSON, but the entry has no applied value, so decoding refuses the record.
const QByteArray kDamaged = "{\"ShowPathbar\": {\"original\": false}}";

class QuietTweaksCase : public ::testing::TestWithParam<Case>
{
};

TEST_P(QuietTweaksCase, Runs)
{
    const Case &c = GetParam();
    // Only the outer folder exists at first. The Quiet folder has to be made when a record is
    // first saved, so its absence at the end shows that nothing was saved.
    const QString url =
        test::makeTempDir(QStringLiteral("quiet")) + QStringLiteral("/Quiet/undo.json");
    if (c.undoFile) {
        test::writeFile(url, *c.undoFile);
    }
    auto prefs = std::make_shared<FakeQuietPrefs>();
    prefs->values = c.before;
    prefs->failRead = c.failRead;
    prefs->failWrite = c.failWrite;
    QuietTweaks tweaks(prefs, url);

    for (qsizetype i = 0; i < c.steps.size(); ++i) {
        const Step &step = c.steps[i];
        SCOPED_TRACE(i);
        if (step.kind == Step::UserSets) {
            // Storing an empty value would leave the key in the map, so a key the user unsets is
            // then removed.
            prefs->values.insert(step.keys.first(), step.value);
            if (!step.value) {
                prefs->values.remove(step.keys.first());
            }
            continue;
        }
        std::variant<int, Code> result;
        try {
            // Both calls return a number of keys: for apply those written, for restore those put
            // back. Restrictions and keys that already have the wanted value are not counted.
            result = step.kind == Step::Apply ? tweaks.apply(rows(step.keys)) : tweaks.restore();
        } catch (const FoundationError &error) {
            result = error.code();
        }
        EXPECT_EQ(result, step.result);
    }
    for (auto it = c.after.cbegin(); it != c.after.cend(); ++it) {
        // value() gives an empty optional for a key that is not in the map, so an unset key
        // compares equal to an expected empty value.
        EXPECT_EQ(prefs->values.value(it.key()), it.value()) << it.key().toStdString();
    }
    if (std::holds_alternative<std::nullopt_t>(c.file)) {
        EXPECT_FALSE(QFileInfo::exists(url));
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(url).absolutePath()));
    } else if (const auto *records = std::get_if<Records>(&c.file)) {
        // Compares the decoded entries, so the layout of the file does not matter here. Records{}
        // asks for a record without entries, which is not the same as having no file.
        EXPECT_EQ(QuietTweaks::decode(test::readFile(url)), *records);
    } else {
        // Compares the bytes, which shows that a damaged record was left as it was and not
        // replaced.
        EXPECT_EQ(test::readFile(url), std::get<QByteArray>(c.file));
    }
    if (c.calls) {
        EXPECT_EQ(prefs->calls, *c.calls);
    }
}

// Restore puts a key back only while its current value is still the one applied; otherwise it
// drops the entry and leaves the user's value. In the failed write, ShowPathbar goes from false to
// true, show-recents has its entry {true, false} saved before its write fails, and
// AppleShowAllExtensions is not reached, so the record holds two entries although one key changed.
// After restore, entries that were dealt with are gone, while the one whose read failed and those
// for keys that are not catalogue preferences stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuietTweaksCase,
    ::testing::Values(
        Case{"nothing to write",
             {{kPathbar, true}, {kRecents, false}},
             std::nullopt,
             {},
             {},
             {apply({kPathbar, kRecents}, 0)},
             {{kPathbar, true}, {kRecents, false}},
             std::nullopt,
             std::nullopt},
        Case{"restrictions only",
             {},
             std::nullopt,
             {},
             {},
             {apply({kSiri, QStringLiteral("allowGenmoji")}, 0)},
             {},
             std::nullopt,
             QStringList{}},
        // Restrictions only still load the record, so a damaged one fails.
        Case{"restrictions only with a damaged record",
             {},
             kDamaged,
             {},
             {},
             {apply({kSiri}, FoundationError::PropertyListReadCorrupt)},
             {},
             kDamaged,
             QStringList{}},
        Case{"an unset key is recorded without original and removed on restore",
             {},
             std::nullopt,
             {},
             {},
             {apply({kPathbar}, 1), restore(1)},
             {{kPathbar, std::nullopt}},
             Records{},
             std::nullopt},
        Case{"a set key goes back to its value",
             {{kPathbar, false}, {kRecents, true}},
             std::nullopt,
             {},
             {},
             {apply({kPathbar, kRecents, kSiri}, 2), restore(2)},
             {{kPathbar, false}, {kRecents, true}},
             Records{},
             std::nullopt},
        Case{"a later change by the user is kept",
             {{kPathbar, false}},
             std::nullopt,
             {},
             {},
             {apply({kPathbar}, 1), userSets(kPathbar, false), restore(0)},
             {{kPathbar, false}},
             Records{},
             std::nullopt},
        Case{"a key the user unset is left unset",
             {{kPathbar, false}},
             std::nullopt,
             {},
             {},
             {apply({kPathbar}, 1), userSets(kPathbar, std::nullopt), restore(0)},
             {{kPathbar, std::nullopt}},
             Records{},
             std::nullopt},
        // The second apply records the user's value, so restore returns to it.
        Case{"two applies with a change between",
             {{kRecents, true}},
             std::nullopt,
             {},
             {},
             {apply({kRecents}, 1), userSets(kRecents, std::nullopt), apply({kRecents}, 1),
              restore(1)},
             {{kRecents, std::nullopt}},
             Records{},
             std::nullopt},
        Case{"after apply the record holds both values",
             {{kPathbar, false}},
             std::nullopt,
             {},
             {},
             {apply({kPathbar, kExtensions}, 2)},
             {{kPathbar, true}, {kExtensions, true}},
             Records{{kPathbar, Record{false, true}}, {kExtensions, Record{std::nullopt, true}}},
             std::nullopt},
        Case{"a damaged record stops apply before any read",
             {{kPathbar, false}},
             kDamaged,
             {},
             {},
             {apply({kPathbar}, FoundationError::PropertyListReadCorrupt)},
             {{kPathbar, false}},
             kDamaged,
             QStringList{}},
        Case{"a damaged record stops restore before any read",
             {{kPathbar, true}},
             QByteArray("[1, 2]"),
             {},
             {},
             {restore(FoundationError::PropertyListReadCorrupt)},
             {{kPathbar, true}},
             QByteArray("[1, 2]"),
             QStringList{}},
        Case{"restore without a record",
             {{kPathbar, true}},
             std::nullopt,
             {},
             {},
             {restore(0)},
             {{kPathbar, true}},
             std::nullopt,
             QStringList{}},
        // The entry is saved before the write, so Restore still knows the old value.
        Case{"a failed write leaves its entry on disk",
             {{kPathbar, false}, {kRecents, true}},
             std::nullopt,
             {},
             {kRecents},
             {apply({kPathbar, kRecents, kExtensions}, FoundationError::FileWriteUnknown)},
             {{kPathbar, true}, {kRecents, true}, {kExtensions, std::nullopt}},
             Records{{kPathbar, Record{false, true}}, {kRecents, Record{true, false}}},
             std::nullopt},
        Case{"a failed read during apply writes nothing more",
             {{kPathbar, false}},
             std::nullopt,
             {kRecents},
             {},
             {apply({kPathbar, kRecents}, FoundationError::FileReadNoPermission)},
             {{kPathbar, true}},
             Records{{kPathbar, Record{false, true}}},
             std::nullopt},
        Case{"a failed read during restore keeps its entry",
             {},
             QByteArray("{\"ShowPathbar\":{\"original\":false,\"applied\":true},"
                        "\"show-recents\":{\"applied\":false}}"),
             {kRecents},
             {},
             {restore(FoundationError::FileReadNoPermission)},
             {},
             Records{{kRecents, Record{std::nullopt, false}}},
             QStringList{QStringLiteral("read ShowPathbar"), QStringLiteral("read show-recents")}},
        Case{"restore leaves keys outside the catalogue",
             {{kPathbar, true}},
             QByteArray("{\"ShowPathbar\":{\"original\":null,\"applied\":true},"
                        "\"allowAssistant\":{\"applied\":false},"
                        "\"SomethingElse\":{\"original\":true,\"applied\":false}}"),
             {},
             {},
             {restore(1)},
             {{kPathbar, std::nullopt}},
             Records{{kSiri, Record{std::nullopt, false}},
                     {QStringLiteral("SomethingElse"), Record{true, false}}},
             std::nullopt}),
    test::CaseName());

TEST(QuietTweaksTest, RecordFileIsCompactAndLeavesOutAnAbsentOriginal)
{
    const QByteArray bytes =
        QuietTweaks::encode({{QStringLiteral("ShowPathbar"), Record{false, true}},
                             {QStringLiteral("show-recents"), Record{std::nullopt, false}}});
    // Neither key holds a blank, so a space or line break in the bytes could come only from
    // indented output.
    EXPECT_FALSE(bytes.contains(' '));
    EXPECT_FALSE(bytes.contains('\n'));
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    EXPECT_EQ(
        object.value(QStringLiteral("ShowPathbar")).toObject(),
        (QJsonObject{{QStringLiteral("original"), false}, {QStringLiteral("applied"), true}}));
    // An unset original is left out, not written as null; reading accepts both forms.
    EXPECT_EQ(object.value(QStringLiteral("show-recents")).toObject(),
              (QJsonObject{{QStringLiteral("applied"), false}}));
}

TEST(QuietTweaksTest, RecordFileReading)
{
    // The applied member must be there and be a real boolean: 1 and null are refused. The original
    // member may be missing or null, which mean the same, but not a string. Unknown members such
    // as note are ignored. An empty file counts as damaged; a record without entries is {}.
    const std::pair<const char *, std::optional<Records>> table[] = {
        {"{}", Records{}},
        {"{\"a\":{\"applied\":true}}", Records{{QStringLiteral("a"), Record{std::nullopt, true}}}},
        {"{\"a\":{\"original\":null,\"applied\":false}}",
         Records{{QStringLiteral("a"), Record{std::nullopt, false}}}},
        {"{\"a\":{\"original\":true,\"applied\":false,\"note\":1}}",
         Records{{QStringLiteral("a"), Record{true, false}}}},
        {"{\"a\":{\"original\":true}}", std::nullopt},
        {"{\"a\":{\"applied\":null}}", std::nullopt},
        {"{\"a\":{\"applied\":1}}", std::nullopt},
        {"{\"a\":{\"original\":\"yes\",\"applied\":true}}", std::nullopt},
        {"{\"a\":true}", std::nullopt},
        {"[]", std::nullopt},
        {"", std::nullopt},
        {"{\"a\":{\"applied\":true}", std::nullopt},
    };
    for (const auto &[text, expected] : table) {
        SCOPED_TRACE(text);
        try {
            const Records records = QuietTweaks::decode(QByteArray(text));
            // If decoding succeeds where a failure was expected, the empty optional differs from
            // the records and the check fails.
            EXPECT_EQ(std::optional(records), expected);
        } catch (const FoundationError &error) {
            EXPECT_FALSE(expected);
            EXPECT_EQ(error.code(), FoundationError::PropertyListReadCorrupt);
        }
    }
}

TEST(QuietTweaksTest, DefaultRecordIsInKelvosFolder)
{
    // Leaving out the path must give the same file as defaultUrl().
    QuietTweaks tweaks(std::make_shared<FakeQuietPrefs>());
    EXPECT_TRUE(tweaks.url().endsWith(QStringLiteral("/Kelvo/Quiet/undo.json")));
    EXPECT_EQ(tweaks.url(), QuietTweaks::defaultUrl());
}

TEST(QuietTweaksTest, UnreadableOrUnsavableRecordFails)
{
    const QString url =
        test::makeTempDir(QStringLiteral("quiet")) + QStringLiteral("/Quiet/undo.json");
    // Declared before tweaks so that it outlives it: the failures set below take effect after
    // tweaks is built, so it works on this very object and not on a copy.
    test::FakeFileSystem files;
    auto prefs = std::make_shared<FakeQuietPrefs>();
    // The catalogue wants true here, so apply has a write to make and must save the entry first.
    prefs->values.insert(kPathbar, false);
    QuietTweaks tweaks(prefs, url, files);

    files.failMakePath.insert(QFileInfo(url).absolutePath());
    try {
        tweaks.apply(rows({kPathbar}));
        ADD_FAILURE();
    } catch (const FoundationError &error) {
        EXPECT_EQ(error.code(), FoundationError::FileWriteUnknown);
    }
    // Never written: the record could not be saved first.
    EXPECT_EQ(prefs->values.value(kPathbar), false);
    // The read is needed to learn the old value; no write may follow it.
    EXPECT_EQ(prefs->calls, QStringList{QStringLiteral("read ShowPathbar")});

    // The content is a valid empty record, so the failure below can come only from reading the
    // file, and its code differs from that of a damaged record.
    test::writeFile(url, "{}");
    files.failRead.insert(url);
    try {
        tweaks.restore();
        ADD_FAILURE();
    } catch (const FoundationError &error) {
        EXPECT_EQ(error.code(), FoundationError::FileReadUnknown);
    }
}

} // namespace
} // namespace kelvo
