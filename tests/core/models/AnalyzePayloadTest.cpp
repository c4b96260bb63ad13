/*
 * Fixes how AnalyzePayload and its entries are read from JSON, written back and compared. Literal
 * documents go through fromJson, which either yields a payload or throws JsonError, and encode is
 * compared as a QJsonObject, so spacing and key order play no part. Throughout, an optional field
 * that is missing or null is absent, which differs from false.
 */
#include "core/models/AnalyzePayload.h"
#include "core/models/JsonReader.h"

#include <QJsonDocument>
#include <QSet>

#include <gtest/gtest.h>

using namespace kelvo;

namespace {

TEST(AnalyzePayloadTest, OnlyEntriesGivesEveryOptionalAbsent)
{
    const AnalyzePayload payload = AnalyzePayload::fromJson(R"({"entries": []})");
    EXPECT_TRUE(payload.entries.isEmpty());
    EXPECT_FALSE(payload.scan_status);
    EXPECT_FALSE(payload.path);
    EXPECT_FALSE(payload.overview);
    EXPECT_FALSE(payload.total_size);
    // Absent stays absent when written back.
    EXPECT_EQ(payload.encode(), (QJsonObject{{QStringLiteral("entries"), QJsonArray()}}));
}

TEST(AnalyzePayloadTest, RequiredFieldsAndTypes)
{
    struct Case
    {
        const char *document;
        bool decodes;
    } cases[] = {
        {R"({})", false},
        {R"({"entries": null})", false},
        {R"({"entries": [{"name": "a", "path": "/a"}]})", false},
        {R"({"entries": [{"name": "a", "path": "/a", "size": "12"}]})", false},
        {R"({"entries": [{"name": "a", "path": "/a", "size": 1.5}]})", false},
        {R"({"entries": [{"name": "a", "path": "/a", "size": 1, "is_dir": 1}]})", false},
        {R"({"entries": [{"name": "a", "size": 1}]})", false},
        {R"({"overview": "yes", "entries": []})", false},
        {R"({"entries": [{"name": "a", "path": "/a", "size": 1, "is_dir": null, "x": 2}],
             "later": {}})",
         true},
    };
    // A refusal has to surface as JsonError, since EXPECT_THROW also fails on an exception of
    // another type. The accepted row shows that a null flag and unknown keys, in an entry or at
    // the top, are no error.
    for (const Case &c : cases) {
        if (c.decodes) {
            EXPECT_NO_THROW(AnalyzePayload::fromJson(c.document)) << c.document;
        } else {
            EXPECT_THROW(AnalyzePayload::fromJson(c.document), JsonError) << c.document;
        }
    }
}

TEST(AnalyzePayloadTest, NullFlagIsAbsentAndOrderIsKept)
{
    // The order is chosen so that sorting by name, by path or by largest size first would swap the
    // entries and fail.
    const AnalyzePayload payload = AnalyzePayload::fromJson(R"({"entries": [
        {"name": "b", "path": "/h/b", "size": 20, "is_dir": null},
        {"name": "a", "path": "/h/a", "size": 30, "is_dir": true, "cleanable": false}]})");
    ASSERT_EQ(payload.entries.size(), 2);
    EXPECT_EQ(payload.entries[0].name, QStringLiteral("b"));
    EXPECT_FALSE(payload.entries[0].is_dir.has_value());
    EXPECT_EQ(payload.entries[1].is_dir, true);
    EXPECT_EQ(payload.entries[1].cleanable, false);
}

TEST(AnalyzePayloadTest, RoundTripKeepsKeysAndOmitsAbsent)
{
    const QByteArray document = R"({"scan_status": "complete", "path": "/Users/me",
        "overview": false, "total_size": 123456789012,
        "entries": [{"scan_status": "partial", "name": "Library", "path": "/Users/me/Library",
                     "size": 123456789000, "is_dir": true, "insight": true, "cleanable": false},
                    {"name": "notes.txt", "path": "/Users/me/notes.txt", "size": 12}]})";
    const AnalyzePayload payload = AnalyzePayload::fromJson(document);
    // The second entry has no flags, so writing them as null or false would break this equality.
    // The sizes exceed 32 bits and have to survive unchanged.
    EXPECT_EQ(payload.encode(), QJsonDocument::fromJson(document).object());
    const AnalyzePayload again = AnalyzePayload::fromJson(QJsonDocument(payload.encode()).toJson());
    EXPECT_EQ(again.entries, payload.entries);
}

TEST(AnalyzeEntryTest, EqualityCountsEveryFieldIdentityOnlyThePath)
{
    // All optional fields start absent, so the copy differs only in holding false where this one
    // holds nothing.
    AnalyzeEntry absent{std::nullopt, QStringLiteral("a"), QStringLiteral("/a"), 1,
                        std::nullopt, std::nullopt,        std::nullopt};
    AnalyzeEntry no = absent;
    no.cleanable = false;
    EXPECT_NE(absent, no);
    EXPECT_EQ(absent.id(), no.id());
    // Unequal values may share a hash in general; this pair must not, which shows that cleanable
    // feeds the hash. The set then drops the repeated value but keeps both variants, although
    // their ids are equal.
    EXPECT_NE(qHash(absent), qHash(no));
    EXPECT_EQ(QSet<AnalyzeEntry>({absent, no, absent}).size(), 2);
}

} // namespace
