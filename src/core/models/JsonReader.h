#pragma once

#include "core/models/JsonError.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace kelvo {

// Strict reading of the engine's JSON records. Keys are the record's field names exactly;
// unknown keys are ignored; a missing or null optional key is absent; a present value of the
// wrong type throws JsonError, which fails the whole document. Integers are read as exact
// 64-bit values, never through a double.
//
// A record type T reads itself with `static T decode(const JsonReader &)`; a record that lists
// its fields once (see decodeFields) reads them from that list.
class JsonReader
{
public:
    explicit JsonReader(QJsonObject object, QString where = QString());

    // Any one JSON document; a syntax error throws JsonError naming its offset, counted from
    // offsetBase (where the bytes lie in a larger text).
    static QJsonDocument parseDocument(const QByteArray &bytes, qsizetype offsetBase = 0);

    // The whole text must be exactly one JSON document of that kind.
    static QJsonObject parseObject(const QByteArray &bytes);
    static QJsonArray parseArray(const QByteArray &bytes);

    template <typename T> static T decodeDocument(const QByteArray &bytes)
    {
        return T::decode(JsonReader(parseObject(bytes)));
    }
    template <typename T> static QList<T> decodeListDocument(const QByteArray &bytes)
    {
        return decodeList<T>(parseArray(bytes), QString());
    }

    std::optional<QString> text(const QString &key) const;
    QString requiredText(const QString &key) const;
    std::optional<qint64> integer(const QString &key) const;
    qint64 requiredInteger(const QString &key) const;
    std::optional<double> real(const QString &key) const;
    std::optional<bool> flag(const QString &key) const;

    template <typename T> std::optional<T> object(const QString &key) const
    {
        const QJsonValue value = presentAs(key, &QJsonValue::isObject, QStringLiteral("an object"));
        if (value.isUndefined()) {
            return std::nullopt;
        }
        return T::decode(JsonReader(value.toObject(), placeOf(key)));
    }

    template <typename T> std::optional<QList<T>> array(const QString &key) const
    {
        const QJsonValue value = presentAs(key, &QJsonValue::isArray, QStringLiteral("an array"));
        if (value.isUndefined()) {
            return std::nullopt;
        }
        return decodeList<T>(value.toArray(), placeOf(key));
    }

    template <typename T> QList<T> requiredArray(const QString &key) const
    {
        std::optional<QList<T>> list = array<T>(key);
        if (!list) {
            missing(key);
        }
        return *list;
    }

    // One field, by its type: a plain text, integer or list is required, an optional one may
    // be absent; blocks and lists of blocks decode as their own records.
    void read(const QString &key, QString &field) const { field = requiredText(key); }
    void read(const QString &key, std::optional<QString> &field) const { field = text(key); }
    void read(const QString &key, qint64 &field) const { field = requiredInteger(key); }
    void read(const QString &key, std::optional<qint64> &field) const { field = integer(key); }
    void read(const QString &key, std::optional<double> &field) const { field = real(key); }
    void read(const QString &key, std::optional<bool> &field) const { field = flag(key); }
    template <typename T>
    requires requires(const JsonReader &json) { T::decode(json); }
    void read(const QString &key, std::optional<T> &field) const { field = object<T>(key); }
    template <typename T> void read(const QString &key, std::optional<QList<T>> &field) const
    {
        field = array<T>(key);
    }
    template <typename T> void read(const QString &key, QList<T> &field) const
    {
        field = requiredArray<T>(key);
    }

    // A record T that names each field and its key once, in its
    // `template <typename Self, typename Visit> static void fields(Self &, Visit &&)`,
    // read field by field in that order.
    template <typename T> T decodeFields() const
    {
        T record;
        T::fields(record, [this](const QString &key, auto &field) { this->read(key, field); });
        return record;
    }

    // Every element must be an object that decodes as T.
    template <typename T> static QList<T> decodeList(const QJsonArray &array, const QString &where)
    {
        QList<T> result;
        result.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i) {
            const QString place = where + QLatin1Char('[') + QString::number(i) + QLatin1Char(']');
            const QJsonValue element = array.at(i);
            if (!element.isObject()) {
                throw JsonError(QStringLiteral("Expected an object at “%1”, found %2.")
                                    .arg(place, kindOf(element)));
            }
            result.append(T::decode(JsonReader(element.toObject(), place)));
        }
        return result;
    }

private:
    // The value under the key, or undefined when the key is missing or null.
    QJsonValue present(const QString &key) const;
    // The same, and throws when a present value is not of the expected kind.
    QJsonValue presentAs(const QString &key, bool (QJsonValue::*is)() const,
                         const QString &expected) const;
    QString placeOf(const QString &key) const;
    [[noreturn]] void mismatch(const QString &key, const QString &expected,
                               const QJsonValue &found) const;
    [[noreturn]] void missing(const QString &key) const;
    static QString kindOf(const QJsonValue &value);

    QJsonObject m_object;
    QString m_where;
};

} // namespace kelvo
