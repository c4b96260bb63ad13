#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace kelvo {

// Writes a record back with the keys it was read from; absent optional fields are left out,
// never written as null. A record type T writes itself with `QJsonObject encode() const`.
class JsonWriter
{
public:
    template <typename T> JsonWriter &put(const QString &key, const T &value)
    {
        m_object.insert(key, toValue(value));
        return *this;
    }
    template <typename T> JsonWriter &put(const QString &key, const std::optional<T> &value)
    {
        if (value) {
            m_object.insert(key, toValue(*value));
        }
        return *this;
    }

    QJsonObject object() const { return m_object; }

    // A record that lists its fields (see JsonReader::decodeFields), written by that list.
    template <typename T> static QJsonObject encodeFields(const T &record)
    {
        JsonWriter writer;
        T::fields(record,
                  [&writer](const QString &key, const auto &field) { writer.put(key, field); });
        return writer.object();
    }

private:
    static QJsonValue toValue(const QString &value) { return value; }
    static QJsonValue toValue(qint64 value) { return QJsonValue(value); }
    static QJsonValue toValue(double value) { return value; }
    static QJsonValue toValue(bool value) { return value; }
    template <typename T> static QJsonValue toValue(const QList<T> &list)
    {
        QJsonArray array;
        for (const T &element : list) {
            array.append(toValue(element));
        }
        return array;
    }
    template <typename T>
    requires requires(const T &record) { record.encode(); }
    static QJsonValue toValue(const T &record) { return record.encode(); }

    QJsonObject m_object;
};

} // namespace kelvo
