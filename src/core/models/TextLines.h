#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// Text helpers shared by every reader of engine text and engine files, so that all of them
// agree on what a line, a blank and a first character are, and on the order of texts.
namespace kelvo::TextLines {

// Line feed, line tabulation, form feed, carriage return, next line (U+0085),
// line separator (U+2028) and paragraph separator (U+2029).
bool isLineBreak(char32_t codePoint);

// Splits at every line-break code point, one at a time: a carriage return and line feed
// pair leaves an empty piece between them. Empty pieces are kept.
QStringList split(QStringView text);

// Unicode space separators (category Zs) and the tab: what "spaces and tabs" means here.
bool isSpaceOrTab(char32_t codePoint);

// The text without spaces and tabs at both ends; line breaks and other controls stay.
QString trimmed(QStringView text);
// The text without spaces, tabs and line breaks at both ends.
QString trimmedWithLineBreaks(QStringView text);
bool containsLineBreak(QStringView text);

// The first code point, or 0 for an empty text.
char32_t firstCodePoint(QStringView text);
bool startsWith(QStringView text, char32_t codePoint);
// Everything after the first code point (a surrogate pair counts as one).
QString afterFirstCodePoint(QStringView text);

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

} // namespace kelvo::TextLines
