#pragma once

#include <QByteArray>
#include <QVariant>

#include <optional>

namespace kelvo::PropertyList {

// Property lists (app bundles, launch jobs, preference files, profiles) as Qt values:
// dictionary → QVariantMap, array → QVariantList, string → QString, integer → qint64,
// real → double, boolean → bool, date → QDateTime (UTC), data → QByteArray.
enum class Format { Xml, Binary };

struct Document
{
    QVariant root;
    Format format = Format::Xml;
};

// Reads an XML or binary property list. No value when the bytes are neither.
std::optional<Document> parse(const QByteArray &bytes);

// Writes the value as a property list. No value when it holds a type a property list cannot
// carry (or a dictionary or array that does).
std::optional<QByteArray> toXml(const QVariant &root);
std::optional<QByteArray> toBinary(const QVariant &root);
std::optional<QByteArray> serialize(const QVariant &root, Format format);

} // namespace kelvo::PropertyList
