/*
 * Checks the element-by-element reader of a JSON array of objects against the reader that parses
 * the whole text at once. Each text goes through both, and they must agree on the objects or on
 * the refusal, which makes the whole-document reader the reference. A second test shows that an
 * error thrown by the visitor ends the walk and reaches the caller.
 */
#include "core/models/JsonArrayElements.h"

#include "core/models/JsonError.h"
#include "core/models/JsonReader.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Element by element reads exactly what the whole-document reader reads, and refuses what it
// refuses.
TEST(JsonArrayElements, AgreesWithTheWholeDocumentReader)
{
    const char *const documents[] = {
        "[]",
        " [ ] \n",
        R"([{"a":1}])",
        R"( [ {"a":"x]}\"{"} , {"b":[1,{"c":"]"}]} ,{} ] )",
        R"([{"s":"\\"},{"t":"\u005d"}])",
        "[{\"a\":1},]",
        "[{\"a\":1} {\"b\":2}]",
        "[{\"a\":1}] x",
        "[{\"a\":1}",
        "[{\"a\":}]",
        "[{\"a\":1},1]",
        "[{\"a\":1},\"x\"]",
        "[{\"a\":1},[]]",
        "[{\"a\":1},null]",
        "[tru]",
        "{\"a\":1}",
        "",
        "   ",
        "[{\"a\":\"unterminated]",
        "[{\"a\":1}}]",
    };
    for (const char *text : documents) {
        const QByteArray bytes(text);
        // No value means refused, which stays distinct from the empty list that "[]" gives.
        std::optional<QList<QJsonObject>> whole;
        try {
            QList<QJsonObject> objects;
            const QJsonArray array = JsonReader::parseArray(bytes);
            for (const QJsonValue &value : array) {
                // The streamed side hands over objects only, so an element such as 1 or null has
                // to count as a refusal here too.
                if (!value.isObject()) {
                    throw JsonError(QStringLiteral("not an object"));
                }
                objects << value.toObject();
            }
            whole = objects;
        } catch (const JsonError &) {
        }
        std::optional<QList<QJsonObject>> streamed;
        try {
            QList<QJsonObject> objects;
            JsonArrayElements::forEachObject(bytes, [&](const QJsonObject &object, qsizetype i) {
                EXPECT_EQ(i, objects.size());
                objects << object;
            });
            // Set after the walk, so objects visited before a later fault are dropped with the
            // refusal.
            streamed = objects;
        } catch (const JsonError &) {
        }
        EXPECT_EQ(streamed, whole) << text;
    }
}

TEST(JsonArrayElements, AVisitorsRefusalFailsTheDocument)
{
    int seen = 0;
    EXPECT_THROW(JsonArrayElements::forEachObject(
                     R"([{"token":"a"},{"token":1},{"token":"c"}])",
                     [&](const QJsonObject &object, qsizetype index) {
                         ++seen;
                         JsonReader(object, QString::number(index)).requiredText("token");
                     }),
                 JsonError);
    // The number in the second element makes requiredText throw, so the third is never visited.
    EXPECT_EQ(seen, 2);
}

} // namespace
} // namespace kelvo
