/*
 * Checks that property lists survive writing and reading in both XML and binary form, and that
 * what cannot be represented is refused. parse recognises the format from the bytes and returns it
 * with the root value; toXml gives nothing for a value it cannot carry. Several inputs are fixed
 * bytes and not output of serialize, so a mistake shared by writer and reader would still show.
 */
#include "platform/PropertyList.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace PropertyList = kelvo::PropertyList;

namespace {

// The date has whole seconds because XML drops the fraction, and the large number does not fit in
// 32 bits. The bytes start with a NUL, so their length 3 is given: without it QByteArray would
// stop at once and hold nothing.
QVariantMap sample()
{
    return QVariantMap{
        {QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.app")},
        {QStringLiteral("Disabled"), true},
        {QStringLiteral("Count"), qint64(-3)},
        {QStringLiteral("Large"), qint64(1) << 53},
        {QStringLiteral("Ratio"), 0.5},
        {QStringLiteral("Blob"), QByteArray("\x00\x01\xff", 3)},
        {QStringLiteral("When"), QDateTime(QDate(2024, 5, 1), QTime(12, 30, 15), QTimeZone::utc())},
        {QStringLiteral("ProgramArguments"),
         QVariantList{QStringLiteral("/usr/bin/true"), QStringLiteral("ä →")}},
        {QStringLiteral("Nested"), QVariantMap{{QStringLiteral("Empty"), QVariantList{}}}},
    };
}

TEST(PropertyList, XmlAndBinaryRoundTripEveryValueKind)
{
    for (const auto format : {PropertyList::Format::Xml, PropertyList::Format::Binary}) {
        const auto bytes = PropertyList::serialize(sample(), format);
        ASSERT_TRUE(bytes);
        // Nothing tells parse which format to expect; it has to find out from the bytes.
        const auto parsed = PropertyList::parse(*bytes);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->format, format);
        EXPECT_EQ(parsed->root.toMap(), sample());
    }
}

TEST(PropertyList, ReadsAHandWrittenXmlFile)
{
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
  <key>Label</key><string>com.example.agent</string>
  <key>RunAtLoad</key><true/>
  <key>Interval</key><integer>300</integer>
</dict></plist>)";
    const auto parsed = PropertyList::parse(xml);
    ASSERT_TRUE(parsed);
    const QVariantMap map = parsed->root.toMap();
    EXPECT_EQ(map.value(QStringLiteral("Label")).toString(), QStringLiteral("com.example.agent"));
    // The empty true element comes back as a bool, the integer below as a 64-bit number.
    EXPECT_EQ(map.value(QStringLiteral("RunAtLoad")), QVariant(true));
    EXPECT_EQ(map.value(QStringLiteral("Interval")), QVariant(qint64(300)));
}

TEST(PropertyList, RefusesWhatIsNoPropertyListAndValuesItCannotCarry)
{
    // Nothing at all, plain text, a binary header without a usable rest, and XML that ends inside
    // its dictionary.
    for (const QByteArray &bytes : {QByteArray(), QByteArray("not a plist"),
                                    QByteArray("bplist00\x01\x02"), QByteArray("<plist><dict>")})
        EXPECT_FALSE(PropertyList::parse(bytes)) << bytes.toStdString();
    // A null value is refused both as the root and inside a map.
    EXPECT_FALSE(PropertyList::toXml(QVariant()));
    EXPECT_FALSE(PropertyList::toXml(QVariantMap{{QStringLiteral("x"), QVariant()}}));
}

// Found by fuzzing: the library asserts (stopping the whole app) on a key or string that holds a
// NUL character, in XML and in binary lists alike, so any bundle's Info.plist could stop Kelvo.
// Such lists are refused instead.
TEST(PropertyList, ATextHoldingANulCharacterIsRefusedNotFatal)
{
    // The length is given because the array would otherwise end at the NUL: the 74 bytes include
    // it and the closing tags.
    const QByteArray xmlString("<plist version=\"1.0\"><dict><key>k</key><string>a\0b</string>"
                               "</dict></plist>",
                               74);
    const QByteArray xmlKey("<plist version=\"1.0\"><dict><key>a\0b</key><string>x</string>"
                            "</dict></plist>",
                            74);
    // {"a\0b": "x", "k": "v\0w"} as Python's plistlib writes it.
    const QByteArray binary("\x62\x70\x6c\x69\x73\x74\x30\x30\xd2\x01\x02\x03\x04\x53\x61\x00\x62"
                            "\x51\x6b\x51\x78\x53\x76\x00\x77\x08\x0d\x11\x13\x15\x00\x00\x00\x00"
                            "\x00\x00\x01\x01\x00\x00\x00\x00\x00\x00\x00\x05\x00\x00\x00\x00\x00"
                            "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x19",
                            62);
    for (const QByteArray &bytes : {xmlString, xmlKey, binary})
        EXPECT_FALSE(PropertyList::parse(bytes));
    // The same lists without the NUL still read.
    QByteArray clean = binary;
    // Overwrites the two NULs in place. The length stays the same, so the offsets stored in the
    // list still fit.
    clean[15] = 'x';
    clean[23] = 'x';
    const auto document = PropertyList::parse(clean);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->root.toMap().value(QStringLiteral("axb")), QStringLiteral("x"));
}

// Found by fuzzing: a binary date before 2001 with a fraction of a second read up to two
// seconds late, and moved again with every write and read.
TEST(PropertyList, DatesBeforeTheReferenceDateKeepTheirFraction)
{
    // 2000-12-30T11:35:30.4Z and 2024-05-01T12:30:15.4Z as Python's plistlib writes them.
    const QByteArray before("\x62\x70\x6c\x69\x73\x74\x30\x30\x33\xc0\xff\xff\xd9\x99\x99\x99\x9a"
                            "\x08\x00\x00\x00\x00\x00\x00\x01\x01\x00\x00\x00\x00\x00\x00\x00"
                            "\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
                            "\x11",
                            50);
    // Only the eight bytes of the date are exchanged; the rest of the list fits both dates.
    QByteArray after = before;
    after.replace(9, 8, QByteArray("\x41\xc5\xf1\x36\xab\xb3\x33\x33", 8));
    const struct
    {
        QByteArray bytes;
        QDateTime when;
        // XML keeps whole seconds, cut toward the reference date.
        QDateTime whole;
    } cases[] = {
        {before, QDateTime(QDate(2000, 12, 30), QTime(11, 35, 30, 400), QTimeZone::utc()),
         QDateTime(QDate(2000, 12, 30), QTime(11, 35, 31), QTimeZone::utc())},
        {after, QDateTime(QDate(2024, 5, 1), QTime(12, 30, 15, 400), QTimeZone::utc()),
         QDateTime(QDate(2024, 5, 1), QTime(12, 30, 15), QTimeZone::utc())},
    };
    for (const auto &c : cases) {
        const auto document = PropertyList::parse(c.bytes);
        ASSERT_TRUE(document);
        // Compared to the millisecond, so a lost or shifted fraction shows.
        EXPECT_EQ(document->root.toDateTime(), c.when);
        for (const auto format : {PropertyList::Format::Xml, PropertyList::Format::Binary}) {
            const auto again =
                PropertyList::parse(*PropertyList::serialize(document->root, format));
            ASSERT_TRUE(again);
            // The early date lies 131069.6 seconds before the start of 2001. XML cuts that to
            // 131069, which moves the time forward from 30.4 to 31 seconds; for the later date the
            // cut goes back, from 15.4 to 15. Binary keeps the fraction of both.
            EXPECT_EQ(again->root.toDateTime(),
                      format == PropertyList::Format::Xml ? c.whole : c.when);
        }
    }
}

} // namespace
