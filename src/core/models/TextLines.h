#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// Text helpers shared by every reader of engine text and engine files, so that all of them
// agree on what a line, a blank and a first character are, and on the order of texts.
namespace kelvo::TextLines {

// Line feed, line tabulation, form feed, carriage return, next line (U+0085),
// line separator (U+2028) and paragraph separator (U+2029).
inline bool isLineBreak(char32_t codePoint)
{
    return (codePoint >= 0x0A && codePoint <= 0x0D) || codePoint == 0x85 || codePoint == 0x2028 ||
           codePoint == 0x2029;
}

// Splits at every line-break code point, one at a time: a carriage return and line feed
// pair leaves an empty piece between them. Empty pieces are kept.
QStringList split(QStringView text);

// Unicode space separators (category Zs) and the tab: what "spaces and tabs" means here.
bool isSpaceOrTab(char32_t codePoint);

// What "\\s" matches in the engine-text expressions (Unicode properties on): tab, line feed,
// line tabulation, form feed, carriage return and the separators (Zs, Zl, Zp).
bool isRegexSpaceBeyondAscii(char32_t codePoint);
inline bool isRegexSpace(char32_t codePoint)
{
    if (codePoint < 0x1680) { // below it only these are separators
        return codePoint == U' ' || (codePoint >= U'\t' && codePoint <= U'\r') || codePoint == 0xA0;
    }
    return isRegexSpaceBeyondAscii(codePoint);
}

// The text without spaces and tabs at both ends; line breaks and other controls stay.
QString trimmed(QStringView text);
QStringView trimmedView(QStringView text);
// The text without spaces, tabs and line breaks at both ends.
QString trimmedWithLineBreaks(QStringView text);
bool containsLineBreak(QStringView text);
// The text on one line: every line break becomes a space (names and paths shown in rows).
QString singleLine(QStringView text);

// The first code point, or 0 for an empty text.
char32_t firstCodePoint(QStringView text);
bool startsWith(QStringView text, char32_t codePoint);
// Everything after the first code point (a surrogate pair counts as one).
QString afterFirstCodePoint(QStringView text);
QStringView afterFirstCodePointView(QStringView text);

// Calls `line` with every piece split() would give, without copying them.
template <typename Line> void forEachLine(QStringView text, Line line)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isLineBreak(text[i].unicode())) {
            line(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    line(text.sliced(start));
}

// The first user-perceived character (grapheme cluster), or an empty text.
QString firstGrapheme(QStringView text);

// The first `count` user-perceived characters (grapheme clusters): a cut never falls inside
// a surrogate pair or a combined character.
QString prefixCharacters(QStringView text, qsizetype count);

// Text order by Unicode code point (not UTF-16 unit), canonically equivalent texts
// comparing equal; negative, zero or positive like QString::compare.
int compare(QStringView a, QStringView b);
inline bool less(QStringView a, QStringView b)
{
    return compare(a, b) < 0;
}

// A form of the text under which canonically equivalent texts are the same key (NFC).
QString canonicalKey(QStringView text);

// compare() of texts already in canonicalKey() form: code-point order, nothing normalised.
int compareKeys(QStringView a, QStringView b);

} // namespace kelvo::TextLines
