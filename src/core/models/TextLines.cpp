#include "core/models/TextLines.h"

#include <QChar>
#include <QTextBoundaryFinder>

#include <algorithm>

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
template <typename Strip> QString trimmedWhere(QStringView text, Strip strip)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && strip(text.at(begin).unicode())) {
        ++begin;
    }
    while (end > begin && strip(text.at(end - 1).unicode())) {
        --end;
    }
    return text.mid(begin, end - begin).toString();
}

} // namespace

bool isLineBreak(char32_t codePoint)
{
    return (codePoint >= 0x0A && codePoint <= 0x0D) || codePoint == 0x85 || codePoint == 0x2028 ||
           codePoint == 0x2029;
}

QStringList split(QStringView text)
{
    QStringList lines;
    qsizetype start = 0;
    // Every line-break code point lies in the BMP, so UTF-16 units can be tested directly.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isLineBreak(text.at(i).unicode())) {
            lines.append(text.mid(start, i - start).toString());
            start = i + 1;
        }
    }
    lines.append(text.mid(start).toString());
    return lines;
}

bool isSpaceOrTab(char32_t codePoint)
{
    return codePoint == U'\t' || QChar::category(codePoint) == QChar::Separator_Space;
}

QString trimmed(QStringView text)
{
    return trimmedWhere(text, isSpaceOrTab);
}

QString trimmedWithLineBreaks(QStringView text)
{
    return trimmedWhere(text, [](char32_t c) { return isSpaceOrTab(c) || isLineBreak(c); });
}

bool containsLineBreak(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return isLineBreak(c.unicode()); });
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
    if (text.isEmpty()) {
        return QString();
    }
    qsizetype units = 0;
    codePointAt(text, 0, &units);
    return text.mid(units).toString();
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
    const QString left = canonicalKey(a);
    const QString right = canonicalKey(b);
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < left.size() && j < right.size()) {
        qsizetype leftUnits = 0;
        qsizetype rightUnits = 0;
        const char32_t x = codePointAt(left, i, &leftUnits);
        const char32_t y = codePointAt(right, j, &rightUnits);
        if (x != y) {
            return x < y ? -1 : 1;
        }
        i += leftUnits;
        j += rightUnits;
    }
    if (i < left.size()) {
        return 1;
    }
    return j < right.size() ? -1 : 0;
}

} // namespace kelvo::TextLines
