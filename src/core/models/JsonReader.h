#pragma once

#include "core/models/JsonError.h"

#include <QByteArray>
#include <QJsonArray>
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
// A record type T reads itself with `static T decode(const JsonReader &)`.
class JsonReader
{
public:
    explicit JsonReader(QJsonObject object, QString where = QString());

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
        const QJsonValue value = present(key);
        if (value.isUndefined()) {
            return std::nullopt;
        }
        if (!value.isObject()) {
            mismatch(key, QStringLiteral("an object"), value);
        }
        return T::decode(JsonReader(value.toObject(), placeOf(key)));
    }

    template <typename T> std::optional<QList<T>> array(const QString &key) const
    {
        const QJsonValue value = present(key);
        if (value.isUndefined()) {
            return std::nullopt;
        }
        if (!value.isArray()) {
            mismatch(key, QStringLiteral("an array"), value);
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
    QString placeOf(const QString &key) const;
    [[noreturn]] void mismatch(const QString &key, const QString &expected,
                               const QJsonValue &found) const;
    [[noreturn]] void missing(const QString &key) const;
    static QString kindOf(const QJsonValue &value);

    QJsonObject m_object;
    QString m_where;
};

} // namespace kelvo
