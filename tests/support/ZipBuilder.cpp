/*
 * Collects entries in memory and turns them into a stored zip archive. file(), folder() and
 * symlink() add the type bits and go through raw(), which appends to the list without checking
 * names or modes. bytes() writes a header and the contents for each entry, then the central
 * directory and the end record; it leaves the list unchanged, so it can be called again.
 */
#include "support/ZipBuilder.h"

#include "support/TestEnvironment.h"

#include <QtEndian>

#include <array>

namespace kelvo::test {
namespace {

// Standard zip CRC-32, processed a byte at a time through a table built on first use. Empty data
// gives 0, because the start value is inverted back at the end.
quint32 crc32(const QByteArray &data)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[i] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFFu;
}

void put16(QByteArray &out, quint16 value)
{
    char bytes[2];
    // Zip fields are little-endian, whatever the byte order of the host.
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void put32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

} // namespace

ZipBuilder &ZipBuilder::file(const QString &name, const QByteArray &contents, unsigned int mode)
{
    // 0100000 marks a regular file, so the default 0644 becomes 0100644.
    return raw(name, 0100000 | mode, contents);
}

ZipBuilder &ZipBuilder::folder(const QString &name, unsigned int mode)
{
    return raw(name.endsWith(QLatin1Char('/')) ? name : name + QLatin1Char('/'), 040000 | mode);
}

ZipBuilder &ZipBuilder::symlink(const QString &name, const QString &target)
{
    // Zip keeps a link's target as the entry's contents.
    return raw(name, 0120777, target.toUtf8());
}

ZipBuilder &ZipBuilder::raw(const QString &name, unsigned int unixMode, const QByteArray &contents)
{
    m_entries.append({name.toUtf8(), contents, unixMode});
    return *this;
}

QByteArray ZipBuilder::bytes() const
{
    QByteArray out;
    QByteArray directory;
    for (const Entry &entry : m_entries) {
        // Taken before the header is appended, so it points at this entry's local header; the
        // directory record below needs that position.
        const quint32 offset = quint32(out.size());
        const quint32 crc = crc32(entry.contents);
        const quint32 size = quint32(entry.contents.size());
        // Local header: version 1.0, UTF-8 names, stored.
        put32(out, 0x04034b50);
        put16(out, 10);
        put16(out, 0x0800);
        put16(out, 0);
        put16(out, 0);
        // DOS date with month 1 and day 1; a zero field would name no valid day.
        put16(out, 0x21);
        put32(out, crc);
        // Compressed and uncompressed size are equal because the data is stored as is.
        put32(out, size);
        put32(out, size);
        put16(out, quint16(entry.name.size()));
        put16(out, 0);
        out += entry.name;
        out += entry.contents;
        // Central directory record, made on Unix (3) so the mode counts.
        put32(directory, 0x02014b50);
        put16(directory, 0x031E);
        put16(directory, 10);
        put16(directory, 0x0800);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0x21);
        put32(directory, crc);
        put32(directory, size);
        put32(directory, size);
        put16(directory, quint16(entry.name.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        // The Unix mode sits in the upper 16 bits of the external attributes: 0100644 is 0x81A4
        // and becomes 0x81A40000.
        put32(directory, quint32(entry.unixMode) << 16);
        put32(directory, offset);
        directory += entry.name;
    }
    // Must be read before the directory is appended, as the end record stores where the directory
    // starts.
    const quint32 directoryOffset = quint32(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // Entry count on this disk, then in total; the archive has one disk, so they match. With no
    // entries the output is just this 22-byte end record.
    put16(out, quint16(m_entries.size()));
    put16(out, quint16(m_entries.size()));
    put32(out, quint32(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}

void ZipBuilder::write(const QString &path) const
{
    writeFile(path, bytes());
}

} // namespace kelvo::test
