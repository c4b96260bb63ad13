/*
 * Parses JSON text and hands out an object's values by key and type. The typed getters go through
 * presentAs, which folds null into missing and throws on a wrong type; the required variants call
 * the optional ones and throw when nothing came back. m_where holds the path of the object being
 * read, empty at the top level, and the errors about a key are built from it.
 */
#include "core/models/JsonReader.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace kelvo {

QJsonDocument JsonReader::parseDocument(const QByteArray &bytes, qsizetype offsetBase)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        throw JsonError(QStringLiteral("The data is not valid JSON: %1 at offset %2.")
                            .arg(error.errorString())
                            .arg(offsetBase + error.offset));
    }
    return document;
}

JsonReader::JsonReader(QJsonObject object, QString where)
    : m_object(std::move(object)), m_where(std::move(where))
{
}

QJsonObject JsonReader::parseObject(const QByteArray &bytes)
{
    const QJsonDocument document = parseDocument(bytes);
    // A successfully parsed QJsonDocument holds either an object or an array, which is why the
    // message can name what was found.
    if (!document.isObject()) {
        throw JsonError(QStringLiteral("Expected a JSON object, found an array."));
    }
    return document.object();
}

QJsonArray JsonReader::parseArray(const QByteArray &bytes)
{
    const QJsonDocument document = parseDocument(bytes);
    if (!document.isArray()) {
        throw JsonError(QStringLiteral("Expected a JSON array, found an object."));
    }
    return document.array();
}

std::optional<QString> JsonReader::text(const QString &key) const
{
    const QJsonValue value = presentAs(key, &QJsonValue::isString, QStringLiteral("a string"));
    // Undefined stands for both a missing key and a null, so a wrong type never gets this far.
    if (value.isUndefined()) {
        return std::nullopt;
    }
    return value.toString();
}

QString JsonReader::requiredText(const QString &key) const
{
    const std::optional<QString> value = text(key);
    if (!value) {
        // Does not return, so the dereference below always has a value.
        missing(key);
    }
    return *value;
}

std::optional<qint64> JsonReader::integer(const QString &key) const
{
    const QJsonValue value = presentAs(key, &QJsonValue::isDouble, QStringLiteral("an integer"));
    if (value.isUndefined()) {
        return std::nullopt;
    }
    // toInteger() hands back its default for fractions and out-of-range numbers; two
    // different defaults tell those apart from a real value.
    const qint64 first = value.toInteger(0);
    // For 7 both calls give 7 and the value is accepted; for 1.5 they give 0 and 1, and the
    // difference exposes it. A single call could not tell a real 0 from a failed conversion.
    if (first != value.toInteger(1)) {
        mismatch(key, QStringLiteral("an integer"), value);
    }
    return first;
}

qint64 JsonReader::requiredInteger(const QString &key) const
{
    const std::optional<qint64> value = integer(key);
    if (!value) {
        missing(key);
    }
    return *value;
}

std::optional<double> JsonReader::real(const QString &key) const
{
    const QJsonValue value = presentAs(key, &QJsonValue::isDouble, QStringLiteral("a number"));
    if (value.isUndefined()) {
        return std::nullopt;
    }
    // Whole numbers are accepted here as well, so 5 reads as 5.0.
    return value.toDouble();
}

std::optional<bool> JsonReader::flag(const QString &key) const
{
    const QJsonValue value = presentAs(key, &QJsonValue::isBool, QStringLiteral("true or false"));
    if (value.isUndefined()) {
        return std::nullopt;
    }
    return value.toBool();
}

QJsonValue JsonReader::present(const QString &key) const
{
    const QJsonValue value = m_object.value(key);
    // Folding null into Undefined here lets the callers test for absence with a single check.
    return value.isNull() ? QJsonValue(QJsonValue::Undefined) : value;
}

QJsonValue JsonReader::presentAs(const QString &key, bool (QJsonValue::*is)() const,
                                 const QString &expected) const
{
    const QJsonValue value = present(key);
    // The absence check must come first: Undefined is of no expected kind and would otherwise be
    // reported as a mismatch.
    if (!value.isUndefined() && !(value.*is)()) {
        mismatch(key, expected, value);
    }
    return value;
}

QString JsonReader::placeOf(const QString &key) const
{
    // Within the object at “[2]” the key name becomes “[2].name”; at the top level it stays
    // “name”.
    return m_where.isEmpty() ? key : m_where + QLatin1Char('.') + key;
}

void JsonReader::mismatch(const QString &key, const QString &expected,
                          const QJsonValue &found) const
{
    QString kind = kindOf(found);
    // A fraction or an out-of-range number is still of kind “a number”, which would make the
    // message unhelpful. The test compares the wording passed by integer(), so the two texts must
    // stay identical.
    if (found.isDouble() && expected == QStringLiteral("an integer")) {
        kind = QStringLiteral("a number that is not a 64-bit whole number");
    }
    throw JsonError(
        QStringLiteral("Expected %1 at “%2”, found %3.").arg(expected, placeOf(key), kind));
}

void JsonReader::missing(const QString &key) const
{
    throw JsonError(QStringLiteral("The required key “%1” is missing.").arg(placeOf(key)));
}

QString JsonReader::kindOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("true or false");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a string");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        // Leaves the switch for the text below; with no default case, the compiler can warn when a
        // type is not handled.
        break;
    }
    return QStringLiteral("nothing");
}

} // namespace kelvo
