/*
 * Exercises strict JSON decoding through two real payload types, the status snapshot and the
 * analyze payload. A table of small documents shows which ones decode and which are refused as a
 * whole, one bad value deep inside being enough. The other tests check that large integers survive
 * decoding and encoding unchanged, and that an error's description names the exact place of the
 * fault.
 */
#include "core/models/JsonReader.h"
#include "core/models/AnalyzePayload.h"
#include "core/models/StatusSnapshot.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace kelvo;

namespace {

// One table row: the name appears in failure messages, and decodes says whether the document must
// be accepted or must throw JsonError.
struct Strictness
{
    const char *name;
    const char *document;
    bool decodes;
};

class StatusStrictnessTest : public ::testing::TestWithParam<Strictness>
{
};

TEST_P(StatusStrictnessTest, WholeDocumentStandsOrFalls)
{
    const Strictness &c = GetParam();
    const QByteArray bytes(c.document);
    if (c.decodes) {
        EXPECT_NO_THROW(StatusSnapshot::fromJson(bytes)) << c.name;
    } else {
        EXPECT_THROW(StatusSnapshot::fromJson(bytes), JsonError) << c.name;
    }
}

// Null is treated like an absent value, except for a required key such as pid. An integer field
// takes 87.0, which is whole, but not 87.5, nor 1e20, which is above the 64-bit limit of about
// 9.22e18. Unknown keys are ignored whatever they hold.
INSTANTIATE_TEST_SUITE_P(
    Table, StatusStrictnessTest,
    ::testing::Values(
        Strictness{"empty object", "{}", true},
        Strictness{"unknown keys", R"({"later_field": [1, {"x": true}], "cpu": {"turbo": "on"}})",
                   true},
        Strictness{"nulls everywhere", R"({"host": null, "cpu": null, "gpu": null,
                    "memory": {"used": null}, "top_processes": [{"pid": 1, "name": null}]})",
                   true},
        Strictness{"whole real in integer field", R"({"health_score": 87.0})", true},
        Strictness{"integer in real field", R"({"cpu": {"usage": 12}})", true},
        Strictness{"number as text", R"({"health_score": "87"})", false},
        Strictness{"fraction in integer field", R"({"health_score": 87.5})", false},
        Strictness{"integer beyond 64 bits", R"({"memory": {"total": 1e20}})", false},
        Strictness{"text as number", R"({"host": 42})", false},
        Strictness{"block as array", R"({"cpu": [1, 2]})", false},
        Strictness{"array as object", R"({"disks": {"mount": "/"}})", false},
        Strictness{"array element not an object", R"({"gpu": [{"name": "M2"}, 3]})", false},
        Strictness{"wrong type deep in one element",
                   R"({"host": "mac", "disks": [{"mount": "/", "used": 1},
                       {"mount": "/Volumes/X", "used": "lots"}]})",
                   false},
        Strictness{"process without pid", R"({"top_processes": [{"pid": 1}, {"name": "x"}]})",
                   false},
        Strictness{"process with null pid", R"({"top_processes": [{"pid": null}]})", false},
        Strictness{"top level array", "[]", false}, Strictness{"empty text", "", false},
        Strictness{"trailing log line", "{\"host\": \"mac\"}\nstatus: done\n", false},
        Strictness{"not json", "Mole status", false}));

TEST(JsonReaderTest, IntegersAbove2To53StayExact)
{
    // The size is 2^53 + 1, which a double would round to 9007199254740992; the total is 2^63 - 1,
    // which a double would round up out of the qint64 range.
    const QByteArray bytes = R"({"entries": [{"name": "big", "path": "/big",
        "size": 9007199254740993}], "total_size": 9223372036854775807})";
    const AnalyzePayload payload = AnalyzePayload::fromJson(bytes);
    ASSERT_EQ(payload.entries.size(), 1);
    EXPECT_EQ(payload.entries[0].size, Q_INT64_C(9007199254740993));
    EXPECT_EQ(payload.total_size, std::numeric_limits<qint64>::max());

    // And they are written back digit for digit.
    const QByteArray written = QJsonDocument(payload.encode()).toJson(QJsonDocument::Compact);
    // The search text has no space after the colon, so it depends on the compact format above.
    EXPECT_TRUE(written.contains("\"size\":9007199254740993")) << written.constData();
    EXPECT_TRUE(written.contains("\"total_size\":9223372036854775807")) << written.constData();
}

TEST(JsonReaderTest, DescriptionNamesThePlace)
{
    try {
        // The first disk is fine, so the index in the expected path must be 1, counted from zero.
        StatusSnapshot::fromJson(R"({"disks": [{"mount": "/"}, {"used": "lots"}]})");
        // Without this, a document that decoded would skip the catch block and pass unnoticed.
        FAIL() << "decoded";
    } catch (const JsonError &error) {
        EXPECT_EQ(error.description(),
                  QStringLiteral("Expected an integer at “disks[1].used”, found a string."));
    }
    try {
        // An absent required key has its own wording, apart from a value of the wrong type.
        AnalyzePayload::fromJson(R"({"entries": [{"name": "a", "path": "/a"}]})");
        FAIL() << "decoded";
    } catch (const JsonError &error) {
        EXPECT_EQ(error.description(),
                  QStringLiteral("The required key “entries[0].size” is missing."));
    }
    try {
        StatusSnapshot::fromJson("{\"host\": }");
        FAIL() << "decoded";
    } catch (const JsonError &error) {
        // Just the prefix is fixed here; the detail after the colon is left open.
        EXPECT_TRUE(error.description().startsWith(QStringLiteral("The data is not valid JSON: ")))
            << error.description().toStdString();
    }
}

} // namespace
