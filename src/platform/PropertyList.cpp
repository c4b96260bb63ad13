/*
 * Converts property lists to and from trees of QVariant by way of libplist. Reading detects the
 * format, screens the bytes for NUL characters, lets the library parse them and then walks its
 * nodes with toVariant(); writing builds nodes with fromVariant() and hands them to the library's
 * writer for the wanted format. Both walks are all or nothing: one node that is too deep or of an
 * unsupported kind fails the whole conversion.
 */
#include "platform/PropertyList.h"

#include <QDateTime>
#include <QTimeZone>

#include <plist/plist.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>

namespace kelvo::PropertyList {

namespace {

// Seconds between 1970-01-01 and the property-list reference date 2001-01-01.
constexpr qint64 kReferenceDateOffset = 978307200;

// plist_t is a void pointer, hence the unique_ptr to void below. plist_free() releases a node with
// everything under it, so only the top of a tree may be held this way.
struct PlistFree
{
    void operator()(void *node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// Rounds down where C++ division cuts toward zero: -2499500 / 1000 is -2499, whose product lies
// above the value, so the result becomes -2500. Meant for positive divisors.
qint64 floorDivide(qint64 value, qint64 divisor)
{
    const qint64 quotient = value / divisor;
    return quotient * divisor > value ? quotient - 1 : quotient;
}

// Deeply nested input must not exhaust the stack.
constexpr int kMaxDepth = 256;

// The most significant byte comes first, so 01 00 reads as 256. Callers make sure that the range
// lies inside the bytes and that size is at most 8, the width of the result.
quint64 bigEndian(const QByteArray &bytes, qsizetype at, int size)
{
    quint64 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | static_cast<uchar>(bytes[at + i]);
    return value;
}

// The library asserts (and so stops Kelvo) when a key or string holds a NUL character, so such
// documents are refused before it sees them. XML may not hold a NUL at all; a binary list is
// checked string object by string object, through its offset table.
bool holdsNulInText(const QByteArray &bytes, bool binary)
{
    if (!binary)
        return bytes.contains('\0');
    constexpr qsizetype kTrailer = 32;
    if (bytes.size() < 8 + kTrailer)
        return false; // the library refuses it
    // The last 32 bytes describe the rest: the width of an offset table entry at byte 6, the
    // number of objects at byte 8 and the position of the table at byte 24.
    const qsizetype trailer = bytes.size() - kTrailer;
    const int offsetSize = static_cast<uchar>(bytes[trailer + 6]);
    const quint64 count = bigEndian(bytes, trailer + 8, 8);
    const quint64 table = bigEndian(bytes, trailer + 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || table >= static_cast<quint64>(trailer))
        return false;
    // The object count comes from the input and may be absurdly large; the loop is held to the
    // entries that fit whole between the table and the trailer.
    const quint64 room = (static_cast<quint64>(trailer) - table) / static_cast<quint64>(offsetSize);
    for (quint64 i = 0; i < std::min(count, room); ++i) {
        const quint64 offset =
            bigEndian(bytes, static_cast<qsizetype>(table + i * offsetSize), offsetSize);
        if (offset >= static_cast<quint64>(trailer))
            continue;
        const auto at = static_cast<qsizetype>(offset);
        const int marker = static_cast<uchar>(bytes[at]);
        const int type = marker >> 4;
        // The high half of the marker byte is the object's type; 5 is an ASCII string and 6 a
        // UTF-16 one. Other objects may hold zero bytes freely.
        if (type != 0x5 && type != 0x6)
            continue;
        quint64 length = marker & 0xF;
        qsizetype start = at + 1;
        // Lengths below 15 fit in the marker's low half. 15 means that an integer object with the
        // real length follows: after 5F, the bytes 11 01 00 give a size of 1 << 1 = 2 and a length
        // of 256, and the text starts four bytes after the marker.
        if (length == 0xF) {
            if (start >= trailer || (static_cast<uchar>(bytes[start]) >> 4) != 0x1)
                continue;
            const int size = 1 << (static_cast<uchar>(bytes[start]) & 0xF);
            if (size > 8 || start + 1 + size > trailer)
                continue;
            length = bigEndian(bytes, start + 1, size);
            start += 1 + size;
        }
        // The length counts characters for ASCII and 16-bit units for UTF-16.
        const quint64 unit = type == 0x5 ? 1 : 2;
        // Capping the length keeps the multiplication and the sum from overflowing; the trailer
        // bounds the scan in any case.
        const quint64 end = std::min<quint64>(static_cast<quint64>(trailer),
                                              static_cast<quint64>(start) +
                                                  std::min<quint64>(length, 1ULL << 40) * unit);
        for (quint64 p = static_cast<quint64>(start); p + unit <= end; p += unit) {
            const auto q = static_cast<qsizetype>(p);
            // In UTF-16 a single zero byte is ordinary, as in 00 41 for "A"; only a unit with both
            // bytes zero is a NUL.
            if (bytes[q] == 0 && (unit == 1 || bytes[q + 1] == 0))
                return true;
        }
    }
    return false;
}

// Borrows the node and copies everything out of it, so the result stays valid once the tree is
// freed. The depth starts at 0 for the root and grows by one per container.
std::optional<QVariant> toVariant(plist_t node, int depth)
{
    if (!node || depth > kMaxDepth)
        return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return QVariant(value != 0);
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // The library keeps negative integers in two's complement.
        return QVariant(static_cast<qint64>(value));
    }
    case PLIST_UID: {
        uint64_t value = 0;
        plist_get_uid_val(node, &value);
        return QVariant(static_cast<qulonglong>(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return QVariant(value);
    }
    case PLIST_STRING: {
        // A string may hold NUL bytes; the library's copying getter asserts on those.
        uint64_t length = 0;
        // This pointer belongs to the node and must not be freed, unlike the buffers that the key
        // and data getters allocate.
        const char *text = plist_get_string_ptr(node, &length);
        return QVariant(text ? QString::fromUtf8(text, static_cast<qsizetype>(length)) : QString());
    }
    case PLIST_KEY: {
        char *text = nullptr;
        plist_get_key_val(node, &text);
        QString value = text ? QString::fromUtf8(text) : QString();
        std::free(text);
        return QVariant(value);
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // The library cuts the seconds toward zero and hands the fraction over without its
        // sign, a few microseconds short: before the reference date the fraction counts back.
        // (Within the second before it the sign is lost; such a date reads as after it.)
        const qint64 micro =
            static_cast<qint64>(sec) * 1000000 + (sec < 0 ? -qint64(usec) : qint64(usec));
        // Adding 500 before the floor rounds to the nearest millisecond and makes up for the
        // missing microseconds: 1 s and 249999 µs become 1250 ms. Before the reference date, -2 s
        // and 500000 µs make -2500000 µs and so -2500 ms.
        const qint64 ms = kReferenceDateOffset * 1000 + floorDivide(micro + 500, 1000);
        return QVariant(QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()));
    }
    case PLIST_DATA: {
        char *bytes = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &bytes, &length);
        QByteArray value(bytes, static_cast<qsizetype>(length));
        std::free(bytes);
        return QVariant(value);
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t size = plist_array_get_size(node);
        for (uint32_t i = 0; i < size; ++i) {
            auto item = toVariant(plist_array_get_item(node, i), depth + 1);
            if (!item)
                return std::nullopt;
            list.append(*item);
        }
        return QVariant(list);
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        if (!iter)
            return QVariant(map);
        while (true) {
            char *key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iter, &key, &value);
            // The library signals the end of the dictionary with null pointers.
            if (!key || !value) {
                std::free(key);
                break;
            }
            auto item = toVariant(value, depth + 1);
            const QString name = QString::fromUtf8(key);
            // The key is a copy owned here, while the value still belongs to the dictionary and is
            // left alone.
            std::free(key);
            if (!item) {
                // The iterator is a separate allocation that freeing the tree does not cover, so
                // each way out of the loop has to release it.
                std::free(iter);
                return std::nullopt;
            }
            map.insert(name, *item);
        }
        std::free(iter);
        return QVariant(map);
    }
    case PLIST_NONE:
        break;
    }
    return std::nullopt;
}

// Returns a node the caller owns, or null when the value or anything inside it has no counterpart.
// A null QVariant without a type ends in the default case and so fails too.
plist_t fromVariant(const QVariant &value, int depth)
{
    if (depth > kMaxDepth)
        return nullptr;
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return plist_new_bool(value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::LongLong:
        return plist_new_uint(static_cast<uint64_t>(value.toLongLong()));
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return plist_new_uint(value.toULongLong());
    case QMetaType::Double:
        return plist_new_real(value.toDouble());
    case QMetaType::QString:
        return plist_new_string(value.toString().toUtf8().constData());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return plist_new_data(bytes.constData(), static_cast<uint64_t>(bytes.size()));
    }
    case QMetaType::QDateTime: {
        const qint64 ms = value.toDateTime().toMSecsSinceEpoch();
        const qint64 sec = ms / 1000 - kReferenceDateOffset;
        // The library's date takes 32-bit seconds counted from 2001, which spans late 1932 to
        // early 2069; a date outside fails rather than wraps.
        if (sec < std::numeric_limits<int32_t>::min() || sec > std::numeric_limits<int32_t>::max())
            return nullptr;
        // The milliseconds left over become microseconds: 978307201250 ms gives second 1 and
        // 250000 µs.
        return plist_new_date(static_cast<int32_t>(sec), static_cast<int32_t>((ms % 1000) * 1000));
    }
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        // Held by a PlistPtr until complete, so an early return also frees the items already
        // added.
        PlistPtr array(plist_new_array());
        for (const QVariant &item : value.toList()) {
            plist_t node = fromVariant(item, depth + 1);
            if (!node)
                return nullptr;
            // The array takes over the node, which is why it is a raw pointer here and is not
            // freed afterwards.
            plist_array_append_item(array.get(), node);
        }
        // Ownership passes to the caller, which is either the enclosing container or serialize().
        return array.release();
    }
    case QMetaType::QVariantMap: {
        PlistPtr dict(plist_new_dict());
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            plist_t node = fromVariant(it.value(), depth + 1);
            if (!node)
                return nullptr;
            plist_dict_set_item(dict.get(), it.key().toUtf8().constData(), node);
        }
        return dict.release();
    }
    default:
        return nullptr;
    }
}

} // namespace

std::optional<Document> parse(const QByteArray &bytes)
{
    // The length is narrowed to 32 bits below, so larger input is refused instead of being cut
    // short.
    if (bytes.isEmpty() || bytes.size() > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    const auto length = static_cast<uint32_t>(bytes.size());
    plist_t raw = nullptr;
    const bool binary = plist_is_binary(bytes.constData(), length) != 0;
    // Must run before either parser is called, as the library would stop the process on such text.
    if (holdsNulInText(bytes, binary))
        return std::nullopt;
    if (binary)
        plist_from_bin(bytes.constData(), length, &raw);
    else
        plist_from_xml(bytes.constData(), length, &raw);
    // Takes ownership at once, so the tree is freed on each return below; a failed parse shows as
    // null.
    PlistPtr root(raw);
    if (!root)
        return std::nullopt;
    auto value = toVariant(static_cast<plist_t>(root.get()), 0);
    if (!value)
        return std::nullopt;
    // The format goes along with the value so that a caller can write the list back in the form it
    // was read.
    return Document{*value, binary ? Format::Binary : Format::Xml};
}

std::optional<QByteArray> serialize(const QVariant &root, Format format)
{
    // Any supported value may be the root here, not only a dictionary.
    PlistPtr node(fromVariant(root, 0));
    if (!node)
        return std::nullopt;
    char *out = nullptr;
    uint32_t length = 0;
    if (format == Format::Binary)
        plist_to_bin(static_cast<plist_t>(node.get()), &out, &length);
    else
        plist_to_xml(static_cast<plist_t>(node.get()), &out, &length);
    if (!out)
        return std::nullopt;
    // Copies by length, since binary output holds zero bytes; the library's buffer is then
    // released by the function that matches its writer.
    QByteArray bytes(out, static_cast<qsizetype>(length));
    if (format == Format::Binary)
        plist_to_bin_free(out);
    else
        plist_to_xml_free(out);
    return bytes;
}

std::optional<QByteArray> toXml(const QVariant &root)
{
    return serialize(root, Format::Xml);
}

std::optional<QByteArray> toBinary(const QVariant &root)
{
    return serialize(root, Format::Binary);
}

} // namespace kelvo::PropertyList
