#include "core/models/TextLines.h"

#include <QChar>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cstring>

namespace kelvo::TextLines {
namespace {

// The code point at index i and the number of UTF-16 units it takes; a lone surrogate
// stands for itself.
char32_t codePointAt(QStringView text, qsizetype i, qsizetype *units)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        *units = 2;
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    }
    *units = 1;
    return c.unicode();
}

// Space separators and line breaks all lie in the BMP; a surrogate is never one of them, so
// UTF-16 units can be tested directly.
template <typename Strip> QStringView trimmedWhere(QStringView text, Strip strip)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && strip(text.at(begin).unicode())) {
        ++begin;
    }
    while (end > begin && strip(text.at(end - 1).unicode())) {
        --end;
    }
    return text.sliced(begin, end - begin);
}

} // namespace

QStringList split(QStringView text)
{
    // Every line-break code point lies in the BMP, so UTF-16 units can be tested directly.
    QStringList lines;
    forEachLine(text, [&lines](QStringView line) { lines.append(line.toString()); });
    return lines;
}

bool isSpaceOrTab(char32_t codePoint)
{
    if (codePoint < 0x1680) { // below it only these are space separators
        return codePoint == U' ' || codePoint == U'\t' || codePoint == 0xA0;
    }
    return codePoint == U'\t' || QChar::category(codePoint) == QChar::Separator_Space;
}

bool isRegexSpaceBeyondAscii(char32_t codePoint)
{
    switch (QChar::category(codePoint)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

QString trimmed(QStringView text)
{
    return trimmedView(text).toString();
}

QStringView trimmedView(QStringView text)
{
    return trimmedWhere(text, isSpaceOrTab);
}

QString trimmedWithLineBreaks(QStringView text)
{
    return trimmedWhere(text, [](char32_t c) { return isSpaceOrTab(c) || isLineBreak(c); })
        .toString();
}

bool containsLineBreak(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return isLineBreak(c.unicode()); });
}

QString singleLine(QStringView text)
{
    QString line = text.toString();
    for (QChar &c : line) {
        if (isLineBreak(c.unicode())) {
            c = QLatin1Char(' ');
        }
    }
    return line;
}

char32_t firstCodePoint(QStringView text)
{
    if (text.isEmpty()) {
        return 0;
    }
    qsizetype units = 0;
    return codePointAt(text, 0, &units);
}

bool startsWith(QStringView text, char32_t codePoint)
{
    return !text.isEmpty() && firstCodePoint(text) == codePoint;
}

QString afterFirstCodePoint(QStringView text)
{
    return afterFirstCodePointView(text).toString();
}

QStringView afterFirstCodePointView(QStringView text)
{
    if (text.isEmpty()) {
        return text;
    }
    qsizetype units = 0;
    codePointAt(text, 0, &units);
    return text.sliced(units);
}

QString firstGrapheme(QStringView text)
{
    if (text.isEmpty()) {
        return QString();
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.toString());
    const qsizetype end = finder.toNextBoundary();
    return text.mid(0, end > 0 ? end : text.size()).toString();
}

QString prefixCharacters(QStringView text, qsizetype count)
{
    if (count <= 0) {
        return QString();
    }
    if (text.size() <= count) {
        return text.toString(); // fewer units than asked, so fewer characters too
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.toString());
    qsizetype end = 0;
    for (qsizetype taken = 0; taken < count; ++taken) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0) {
            end = text.size();
            break;
        }
        end = next;
    }
    return text.first(end).toString();
}

QString canonicalKey(QStringView text)
{
    return text.toString().normalized(QString::NormalizationForm_C);
}

int compare(QStringView a, QStringView b)
{
    return compareKeys(canonicalKey(a), canonicalKey(b));
}

int compareKeys(QStringView left, QStringView right)
{
    // Equal UTF-16 units are equal code points; only where they first differ does a
    // surrogate pair (one code point above U+FFFF) need reading as one.
    qsizetype i = 0;
    const qsizetype common = std::min(left.size(), right.size());
    // Four units at a time: sorted paths share long beginnings.
    for (; i + 4 <= common; i += 4) {
        quint64 x = 0;
        quint64 y = 0;
        std::memcpy(&x, left.utf16() + i, sizeof x);
        std::memcpy(&y, right.utf16() + i, sizeof y);
        if (x != y) {
            break;
        }
    }
    while (i < common && left[i] == right[i]) {
        ++i;
    }
    if (i == left.size() || i == right.size()) {
        return i < right.size() ? -1 : (i < left.size() ? 1 : 0);
    }
    if (i > 0 && left[i - 1].isHighSurrogate() &&
        (left[i].isLowSurrogate() || right[i].isLowSurrogate())) {
        --i; // inside a pair: read both from its first unit
    }
    qsizetype leftUnits = 0;
    qsizetype rightUnits = 0;
    const char32_t x = codePointAt(left, i, &leftUnits);
    const char32_t y = codePointAt(right, i, &rightUnits);
    return x < y ? -1 : 1;
}

} // namespace kelvo::TextLines
