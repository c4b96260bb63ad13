#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace kelvo::test {

// Writes zip archives entry by entry (stored, no compression) with any name and any Unix mode,
// so tests can make the archives a careful extractor must refuse: "../x", absolute names,
// links, devices.
class ZipBuilder
{
public:
    // A regular file; mode holds the permission bits (set-id bits included, if wanted).
    ZipBuilder &file(const QString &name, const QByteArray &contents, unsigned int mode = 0644);
    // A folder; the name gets a trailing "/".
    ZipBuilder &folder(const QString &name, unsigned int mode = 0755);
    ZipBuilder &symlink(const QString &name, const QString &target);
    // Any entry with the full Unix mode (type bits included), e.g. a character device.
    ZipBuilder &raw(const QString &name, unsigned int unixMode, const QByteArray &contents = {});

    QByteArray bytes() const;
    void write(const QString &path) const;

private:
    struct Entry
    {
        QByteArray name;
        QByteArray contents;
        unsigned int unixMode;
    };
    QList<Entry> m_entries;
};

} // namespace kelvo::test
