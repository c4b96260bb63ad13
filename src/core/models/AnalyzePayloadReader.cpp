/*
 * Reads an analysis document in one forward pass, straight from the bytes into the payload,
 * without building a JSON tree. The public function starts a reader on the bytes; the top-level
 * object hands each known key to a typed reader, the entry list does the same for each item, and
 * values under other keys are checked for form and dropped. All steps share one cursor, and a
 * false from one of them ends the whole read. An empty result therefore means "not taken here",
 * not "invalid": AnalyzePayload::fromJson then gives the same bytes to JsonReader.
 */
#include "core/models/AnalyzePayloadReader.h"

#include <string_view>

namespace kelvo::AnalyzePayloadReader {
namespace {

using namespace std::string_view_literals;

// Bounds the recursion of skipValue, so deeply nested input cannot exhaust the stack.
constexpr int kMaxDepth = 64;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The value of one hex digit in either case, or -1, which lets the caller tell a wrong character
// from the digit 0.
int hexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Surrogates and noncharacters are left to the full parser, whatever it makes of them.
bool isPlainCodePoint(char32_t c)
{
    // The mask catches the last two code points of every plane at once: 0x1ffff & 0xfffe is
    // 0xfffe, just as for 0xffff. Zero is turned away too.
    return c != 0 && (c < 0xd800 || c > 0xdfff) && (c < 0xfdd0 || c > 0xfdef) &&
           (c & 0xfffe) != 0xfffe && c <= 0x10ffff;
}

// Well-formed UTF-8 of plain code points only: no overlong forms, no surrogates.
bool isPlainUtf8(const unsigned char *at, const unsigned char *end)
{
    while (at < end) {
        const unsigned char lead = *at;
        if (lead < 0x80) {
            ++at;
            continue;
        }
        // The lead byte's high bits give the sequence length, and its low bits the first part of
        // the code point. A stray continuation byte or a lead of 0xf8 and above matches no pattern
        // and ends the check.
        int length = 0;
        char32_t c = 0;
        if ((lead & 0xe0) == 0xc0) {
            length = 2;
            c = lead & 0x1f;
        } else if ((lead & 0xf0) == 0xe0) {
            length = 3;
            c = lead & 0x0f;
        } else if ((lead & 0xf8) == 0xf0) {
            length = 4;
            c = lead & 0x07;
        } else {
            return false;
        }
        // Must come before the loop below, which reads length - 1 bytes past the lead.
        if (end - at < length) {
            return false;
        }
        for (int i = 1; i < length; ++i) {
            if ((at[i] & 0xc0) != 0x80) {
                return false;
            }
            c = (c << 6) | (at[i] & 0x3f);
        }
        // Indexed by sequence length: the smallest code point that needs that many bytes. The
        // bytes c0 80 decode to 0, below the 0x80 required for length 2, so this overlong form is
        // refused.
        static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < kSmallest[length] || !isPlainCodePoint(c)) {
            return false;
        }
        at += length;
    }
    return true;
}

// Encodes a code point of at most 0xffff, which is all that four hex digits can give; there is no
// four-byte branch. For example 0xe9 becomes c3 a9, and 0x20ac becomes e2 82 ac.
void appendUtf8(QByteArray &out, char32_t c)
{
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xc0 | (c >> 6)));
        out.append(char(0x80 | (c & 0x3f)));
    } else {
        out.append(char(0xe0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3f)));
        out.append(char(0x80 | (c & 0x3f)));
    }
}

// Every method answers false where the document is not one this reader takes.
class Reader
{
public:
    // Keeps pointers into the bytes without copying them, so the array must outlive the reader and
    // stay unchanged meanwhile.
    explicit Reader(const QByteArray &bytes)
        : m_at(bytes.constData()), m_end(bytes.constData() + bytes.size())
    {
    }

    // Fills the payload from the whole document. On false it may be partly filled and must be
    // thrown away, as read() does.
    bool payload(AnalyzePayload &payload)
    {
        // One bit for each known key already met.
        unsigned seen = 0;
        const bool read = members([&](std::string_view key) {
            if (key == "scan_status"sv) {
                return once(seen, 1) && optionalText(payload.scan_status);
            }
            if (key == "path"sv) {
                return once(seen, 2) && optionalText(payload.path);
            }
            if (key == "overview"sv) {
                return once(seen, 4) && optionalFlag(payload.overview);
            }
            if (key == "entries"sv) {
                return once(seen, 8) && entries(payload.entries);
            }
            if (key == "total_size"sv) {
                return once(seen, 16) && optionalInteger(payload.total_size);
            }
            return skipValue(1);
        });
        space();
        // The entries key is required, though its list may be empty; the other keys may be absent.
        // The cursor must also have reached the end, so text after the closing brace is declined.
        return read && (seen & 8) && m_at == m_end;
    }

private:
    // Marks a key as seen and answers false when it repeats, so this reader never has to choose
    // between two values for the same field.
    static bool once(unsigned &seen, unsigned bit)
    {
        if (seen & bit) {
            return false;
        }
        seen |= bit;
        return true;
    }

    void space()
    {
        while (m_at < m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t')) {
            ++m_at;
        }
    }
    // Skips white space, then consumes the character only if it is next. On false only white space
    // has been passed, so the caller can try another character.
    bool take(char c)
    {
        space();
        if (m_at < m_end && *m_at == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    bool takeWord(std::string_view word)
    {
        space();
        // Compares a prefix only: in "nullx" the word is taken, and the x then fails the caller's
        // check for a comma or closing bracket. Near the end the shorter remainder simply compares
        // unequal.
        if (std::string_view(m_at, size_t(m_end - m_at)).substr(0, word.size()) != word) {
            return false;
        }
        m_at += word.size();
        return true;
    }

    // An object; `member` reads the value of each key.
    template <typename Member> bool members(Member member)
    {
        if (!take('{')) {
            return false;
        }
        if (take('}')) {
            return true;
        }
        for (;;) {
            std::string_view key;
            // After a comma the loop comes back here and needs another key, so a trailing comma is
            // declined.
            if (!plainKey(key) || !take(':') || !member(key)) {
                return false;
            }
            if (!take(',')) {
                return take('}');
            }
        }
    }

    // A key of printable ASCII without escapes.
    bool plainKey(std::string_view &key)
    {
        if (!take('"')) {
            return false;
        }
        const char *start = m_at;
        while (m_at < m_end && *m_at != '"') {
            const unsigned char c = static_cast<unsigned char>(*m_at);
            if (c < 0x20 || c >= 0x7f || c == '\\') {
                return false;
            }
            ++m_at;
        }
        if (m_at == m_end) {
            return false;
        }
        // The view points into the input, which avoids an allocation for each key.
        key = std::string_view(start, size_t(m_at - start));
        ++m_at;
        return true;
    }

    // A string; its text goes to `out` when given.
    bool string(QString *out)
    {
        if (!take('"')) {
            return false;
        }
        const char *start = m_at;
        bool escaped = false;
        bool wide = false;
        // The first pass finds the closing quote and notes what the text contains, so that strings
        // without escapes need no second pass.
        while (m_at < m_end && *m_at != '"') {
            const unsigned char c = static_cast<unsigned char>(*m_at);
            if (c < 0x20 || c == 0x7f) {
                return false;
            }
            if (c == '\\') {
                escaped = true;
                // Steps onto the escaped character, and the increment below steps past it, so \"
                // does not end the string. Whether the escape is a known one is decided in the
                // second pass.
                if (++m_at == m_end) {
                    return false;
                }
            } else if (c >= 0x80) {
                wide = true;
            }
            ++m_at;
        }
        if (m_at == m_end) {
            return false;
        }
        const char *stop = m_at++;
        const auto *first = reinterpret_cast<const unsigned char *>(start);
        const auto *last = reinterpret_cast<const unsigned char *>(stop);
        if (wide && !isPlainUtf8(first, last)) {
            return false;
        }
        // Without wide bytes the text is pure ASCII, where Latin-1 and UTF-8 agree, so the simpler
        // conversion gives the same result.
        if (!escaped) {
            if (out) {
                *out = wide ? QString::fromUtf8(start, stop - start)
                            : QString::fromLatin1(start, stop - start);
            }
            return true;
        }
        // Escapes are decoded even when the text is not wanted, so a malformed one in a skipped
        // value still declines the document.
        QByteArray text;
        text.reserve(stop - start);
        for (const char *at = start; at < stop; ++at) {
            if (*at != '\\') {
                text.append(*at);
                continue;
            }
            // Reading the next byte stays inside the string, because the first pass always stepped
            // over a backslash together with its follower.
            switch (*++at) {
            case '"':
            case '\\':
            case '/':
                text.append(*at);
                break;
            case 'b':
                text.append('\b');
                break;
            case 'f':
                text.append('\f');
                break;
            case 'n':
                text.append('\n');
                break;
            case 'r':
                text.append('\r');
                break;
            case 't':
                text.append('\t');
                break;
            case 'u': {
                // The cursor is on the u, so it and four digits need five bytes before the closing
                // quote.
                if (stop - at < 5) {
                    return false;
                }
                char32_t c = 0;
                for (int i = 1; i <= 4; ++i) {
                    const int digit = hexValue(at[i]);
                    if (digit < 0) {
                        return false;
                    }
                    c = (c << 4) | char32_t(digit);
                }
                if (!isPlainCodePoint(c)) {
                    return false;
                }
                appendUtf8(text, c);
                // Moves to the last digit; the loop's own increment then leaves the escape.
                at += 4;
                break;
            }
            default:
                return false;
            }
        }
        if (out) {
            *out = QString::fromUtf8(text);
        }
        return true;
    }

    // A whole number of at most 18 digits, so it is exact; fractions, exponents and "-0" are
    // left to the full parser.
    bool integer(qint64 &value)
    {
        space();
        const bool negative = m_at < m_end && *m_at == '-';
        const char *digits = negative ? m_at + 1 : m_at;
        const char *at = digits;
        while (at < m_end && isDigit(*at)) {
            ++at;
        }
        const qsizetype count = at - digits;
        // Eighteen digits stay below 10^18, well inside qint64, so neither the sum below nor its
        // negation can overflow. Leading zeros as in "007" are declined as well.
        if (count == 0 || count > 18 || (*digits == '0' && (count > 1 || negative)) ||
            (at < m_end && (*at == '.' || *at == 'e' || *at == 'E'))) {
            return false;
        }
        qint64 result = 0;
        for (const char *d = digits; d < at; ++d) {
            result = result * 10 + (*d - '0');
        }
        value = negative ? -result : result;
        m_at = at;
        return true;
    }

    // A null leaves the field empty, the same as a missing key.
    bool optionalText(std::optional<QString> &field)
    {
        if (takeWord("null"sv)) {
            field.reset();
            return true;
        }
        QString text;
        if (!string(&text)) {
            return false;
        }
        field = std::move(text);
        return true;
    }
    bool optionalFlag(std::optional<bool> &field)
    {
        if (takeWord("null"sv)) {
            field.reset();
        } else if (takeWord("true"sv)) {
            field = true;
        } else if (takeWord("false"sv)) {
            field = false;
        } else {
            return false;
        }
        return true;
    }
    bool optionalInteger(std::optional<qint64> &field)
    {
        if (takeWord("null"sv)) {
            field.reset();
            return true;
        }
        qint64 value = 0;
        if (!integer(value)) {
            return false;
        }
        field = value;
        return true;
    }

    // Appends items in document order and accepts an empty list.
    bool entries(QList<AnalyzeEntry> &list)
    {
        if (!take('[')) {
            return false;
        }
        if (take(']')) {
            return true;
        }
        for (;;) {
            // The item is added first and filled in place, which saves a move; a declined item
            // stays in the list, but the whole payload is then dropped.
            if (!entry(list.emplace_back())) {
                return false;
            }
            if (!take(',')) {
                return take(']');
            }
        }
    }

    bool entry(AnalyzeEntry &entry)
    {
        unsigned seen = 0;
        const bool read = members([&](std::string_view key) {
            if (key == "scan_status"sv) {
                return once(seen, 1) && optionalText(entry.scan_status);
            }
            if (key == "name"sv) {
                return once(seen, 2) && string(&entry.name);
            }
            if (key == "path"sv) {
                return once(seen, 4) && string(&entry.path);
            }
            if (key == "size"sv) {
                return once(seen, 8) && integer(entry.size);
            }
            if (key == "is_dir"sv) {
                return once(seen, 16) && optionalFlag(entry.is_dir);
            }
            if (key == "insight"sv) {
                return once(seen, 32) && optionalFlag(entry.insight);
            }
            if (key == "cleanable"sv) {
                return once(seen, 64) && optionalFlag(entry.cleanable);
            }
            return skipValue(2);
        });
        // Name, path and size must all be present, and none may be null, since their readers
        // accept only a string or a number. The other keys are optional.
        return read && (seen & (2 | 4 | 8)) == (2 | 4 | 8);
    }

    // Any value under a key the analysis does not use.
    bool skipValue(int depth)
    {
        if (depth > kMaxDepth) {
            return false;
        }
        space();
        if (m_at == m_end) {
            return false;
        }
        switch (*m_at) {
        case '"':
            return string(nullptr);
        case '{':
            // The brace is left for members() to take, while the array case below steps over its
            // own bracket. Repeated keys are not noticed in skipped objects.
            return members([&](std::string_view) { return skipValue(depth + 1); });
        case '[':
            ++m_at;
            if (take(']')) {
                return true;
            }
            for (;;) {
                if (!skipValue(depth + 1)) {
                    return false;
                }
                if (!take(',')) {
                    return take(']');
                }
            }
        case 't':
            return takeWord("true"sv);
        case 'f':
            return takeWord("false"sv);
        case 'n':
            return takeWord("null"sv);
        default:
            // Anything else must be a number; a character that starts none fails there for lack of
            // digits.
            return skipNumber();
        }
    }

    // A plain decimal number; exponents and very long numbers are left to the full parser.
    bool skipNumber()
    {
        const char *start = m_at;
        if (m_at < m_end && *m_at == '-') {
            ++m_at;
        }
        const char *digits = m_at;
        while (m_at < m_end && isDigit(*m_at)) {
            ++m_at;
        }
        // Needs at least one digit and no leading zero: "0.5" and "-0" pass, "01" and "-" do not.
        if (m_at == digits || (*digits == '0' && m_at - digits > 1)) {
            return false;
        }
        if (m_at < m_end && *m_at == '.') {
            const char *fraction = ++m_at;
            while (m_at < m_end && isDigit(*m_at)) {
                ++m_at;
            }
            if (m_at == fraction) {
                return false;
            }
        }
        // The limit of 64 characters counts the sign and the decimal point too.
        return m_at - start <= 64 && !(m_at < m_end && (*m_at == 'e' || *m_at == 'E'));
    }

    // The next unread byte, and the position just past the last one; the cursor only moves forward
    // and is checked against the end before each read.
    const char *m_at;
    const char *m_end;
};

} // namespace

std::optional<AnalyzePayload> read(const QByteArray &bytes)
{
    AnalyzePayload payload;
    Reader reader(bytes);
    if (!reader.payload(payload)) {
        return std::nullopt;
    }
    return payload;
}

} // namespace kelvo::AnalyzePayloadReader
