/*
 * Holds the quick AnalyzePayloadReader to the results of the generic JsonReader, which serves as
 * the reference. A document passes through expectEquivalent, which decodes it with JsonReader,
 * with the quick reader and with AnalyzePayload::fromJson, then compares payloads or error texts.
 * The quick reader may decline a document by returning nullopt, and the tests fix which ones it
 * takes as well as what it makes of them. Inputs are a table of small documents, one deeply nested
 * value and a generated listing of 20000 entries.
 */
#include "core/models/AnalyzePayloadReader.h"
#include "core/models/JsonReader.h"

#include <gtest/gtest.h>

using namespace kelvo;

namespace {

// Turns a thrown JsonError into a value, so that the reference outcome can be held next to the
// other two readings. The error text is written only on refusal; after a success it stays as the
// caller left it. Exceptions of other types pass through.
std::optional<AnalyzePayload> generic(const QByteArray &document, QString *error)
{
    try {
        return JsonReader::decodeDocument<AnalyzePayload>(document);
    } catch (const JsonError &e) {
        *error = e.description();
        return std::nullopt;
    }
}

// Compares field by field so that a failure names the field that differs, and goes on after a
// mismatch to show the others. A field added to AnalyzePayload goes unchecked until it is listed
// here.
void expectSame(const AnalyzePayload &a, const AnalyzePayload &b, const QByteArray &document)
{
    EXPECT_EQ(a.scan_status, b.scan_status) << document.constData();
    EXPECT_EQ(a.path, b.path) << document.constData();
    EXPECT_EQ(a.overview, b.overview) << document.constData();
    EXPECT_EQ(a.total_size, b.total_size) << document.constData();
    EXPECT_EQ(a.entries, b.entries) << document.constData();
}

// Whatever the quick reader takes, JsonReader reads the same way; whatever it leaves,
// fromJson reads (or refuses, with the same words) exactly as JsonReader.
void expectEquivalent(const QByteArray &document, bool taken)
{
    QString error;
    const std::optional<AnalyzePayload> expected = generic(document, &error);
    const std::optional<AnalyzePayload> quick = AnalyzePayloadReader::read(document);
    // A wrong flag fails in both directions: taking a document marked false is an error even when
    // the payload matches the reference.
    EXPECT_EQ(quick.has_value(), taken) << document.constData();
    if (quick) {
        // ASSERT leaves the function here, before an empty reference would be dereferenced. If the
        // quick reader takes what JsonReader refuses, the test stops with the refusal's text.
        ASSERT_TRUE(expected) << document.constData() << " " << qPrintable(error);
        expectSame(*quick, *expected, document);
    }
    try {
        // Only one of two paths may be taken. A payload needs a payload in the reference, and a
        // throw needs an empty reference with the same description.
        const AnalyzePayload read = AnalyzePayload::fromJson(document);
        ASSERT_TRUE(expected) << document.constData();
        expectSame(read, *expected, document);
    } catch (const JsonError &e) {
        EXPECT_FALSE(expected) << document.constData();
        EXPECT_EQ(e.description(), error) << document.constData();
    }
}

struct Case
{
    // Ends at the first NUL byte, because QByteArray measures it as a C string. A NUL inside a
    // name can therefore be given only as an escape.
    const char *document;
    bool taken; // by the quick reader
};

TEST(AnalyzePayloadReader, ReadsAsJsonReaderDoes)
{
    // A false flag says just that the quick reader declines; whether the document decodes at all
    // is settled against JsonReader. So the size 999999999999999999 is taken, while
    // 9223372036854775807 is left although it fits a qint64. Rows with \xc3, \xc0\xaf and
    // \xed\xa0\x80 hold invalid UTF-8: a lead byte without its continuation, an overlong form and
    // an encoded surrogate.
    const Case cases[] = {
        {R"({"entries": []})", true},
        {" \t\r\n{\"entries\":[]} \n", true},
        {R"({"scan_status": "complete", "path": "/Users/me", "overview": false,
             "total_size": 123456789012, "entries": [{"scan_status": "partial",
             "name": "Library", "path": "/Users/me/Library", "size": 123456789000,
             "is_dir": true, "insight": true, "cleanable": false},
             {"name": "notes.txt", "path": "/Users/me/notes.txt", "size": 12}]})",
         true},
        {R"({"entries": [{"name": "a", "path": "/a", "size": 1, "is_dir": null, "x": 2}],
             "later": {}})",
         true},
        {R"({"scan_status": null, "path": null, "overview": null, "total_size": null,
             "entries": [{"name": "a", "path": "/a", "size": -7, "insight": null}]})",
         true},
        {R"({"entries": [{"name": "Café “quoted” — 日本 🎉", "path": "/é", "size": 0}]})", true},
        {R"({"entries": [{"name": "a\"b\\c\/d\b\f\n\r\t", "path": "\u00e9\u2026\u0041",
             "size": 999999999999999999}]})",
         true},
        {R"({"entries": [{"name": "a", "path": "/a", "size": 1,
             "extra": [1, -2.5, 0.25, true, false, null, "s", {"k": [[]]}, {}]}]})",
         true},
        // Left to JsonReader: errors and forms the quick reader does not take.
        {R"({})", false},
        {R"([])", false},
        {"", false},
        {R"({"entries": null})", false},
        {R"({"entries": [{"name": "a", "path": "/a"}]})", false},
        {R"({"entries": [{"name": "a", "path": "/a", "size": "12"}]})", false},
        {R"({"entries": [{"name": "a", "path": "/a", "size": 1.5}]})", false},
        {R"({"entries": [{"name": "a", "path": "/a", "size": 1.0}]})", false},
        {R"({"entries": [{"name": "a", "path": "/a", "size": 1e3}]})", false},
        {R"({"entries": [{"name": "a", "path": "/a", "size": -0}]})", false},
        {R"({"entries": [{"name": "a", "path": "/a", "size": 012}]})", false},
        {R"({"entries": [{"name": "a", "path": "/a", "size": 9223372036854775807}]})", false},
        {R"({"entries": [{"name": "a", "path": "/a", "size": 9223372036854775808}]})", false},
        {R"({"entries": [{"name": "a", "path": "/a", "size": 1, "is_dir": 1}]})", false},
        {R"({"entries": [{"name": "a", "size": 1}]})", false},
        {R"({"entries": [{"name": null, "path": "/a", "size": 1}]})", false},
        {R"({"entries": [{"name": "a", "path": "/a", "size": 1, "name": "b"}]})", false},
        {R"({"entries": [], "entries": [{"name": "a", "path": "/a", "size": 1}]})", false},
        {R"({"overview": "yes", "entries": []})", false},
        {R"({"entries": [1]})", false},
        {R"({"entries": [{"name": "a", "path": "/a", "size": 1},]})", false},
        {R"({"entries": []} x)", false},
        {R"({"entries": []}{})", false},
        {R"({"entries": [{"name": "\ud83c\udf89", "path": "/a", "size": 1}]})", false},
        {R"({"entries": [{"name": "\u0000", "path": "/a", "size": 1}]})", false},
        {R"({"entries": [{"name": "\x", "path": "/a", "size": 1}]})", false},
        {R"({"entries": [{"na\u006de": "a", "path": "/a", "size": 1}]})", false},
        {R"({"entries": [{"name": "a", "path": "/a", "size": 1, "x": 1e400}]})", false},
        {"{\"entries\": [{\"name\": \"tab\there\", \"path\": \"/a\", \"size\": 1}]}", false},
        {"\xef\xbb\xbf{\"entries\": []}", false},
        {"{\"entries\": [{\"name\": \"\xc3\", \"path\": \"/a\", \"size\": 1}]}", false},
        {"{\"entries\": [{\"name\": \"\xc0\xaf\", \"path\": \"/a\", \"size\": 1}]}", false},
        {"{\"entries\": [{\"name\": \"\xed\xa0\x80\", \"path\": \"/a\", \"size\": 1}]}", false},
        {R"({"entries": [{"name": "a", "path": "/a", "size": 1}])", false},
        {R"({"entries": [{"name": "a", "path": "/a", "size": 1)", false},
    };
    for (const Case &c : cases) {
        expectEquivalent(QByteArray(c.document), c.taken);
    }
    // Shallow nesting under an unknown key is taken, as the "extra" row shows, but 100 levels are
    // left to JsonReader even though the value would be skipped.
    QByteArray deep = R"({"entries": [], "x": )";
    deep += QByteArray(100, '[') + QByteArray(100, ']') + '}';
    expectEquivalent(deep, false);
}

// A listing as large as a full home folder's, with the odd escaped or non-ASCII name.
TEST(AnalyzePayloadReader, ReadsALargeListingAsJsonReaderDoes)
{
    QByteArray document = R"({"scan_status":"complete","path":"/Users/me","entries":[)";
    // A fixed seed gives the same sizes on each run. The unsigned arithmetic wraps modulo 2^32,
    // which is well defined; the first step gives 7 * 1664525 + 1013904223 = 1025555898, also the
    // first entry's size.
    quint32 seed = 7;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        if (i) {
            document += ',';
        }
        // The doubled backslash leaves a JSON escape in the document, while the other special name
        // holds raw UTF-8 bytes. Entry 0 is escaped, entry 89 has the quotes, and entry 8633,
        // divisible by both 97 and 89, takes the first branch.
        const QByteArray name = i % 97 == 0   ? "caf\\u00e9 " + QByteArray::number(i)
                                : i % 89 == 0 ? "\xe2\x80\x9cq\xe2\x80\x9d " + QByteArray::number(i)
                                              : "item " + QByteArray::number(i);
        document += R"({"name":")" + name + R"(","path":"/Users/me/)" + name + R"(","size":)" +
                    QByteArray::number(seed % 3'000'000'000u) +
                    (i % 3 == 0 ? R"(,"is_dir":true})" : R"(,"is_dir":false})");
    }
    document += "]}";
    expectEquivalent(document, true);
}

} // namespace
