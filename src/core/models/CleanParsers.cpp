#include "core/models/CleanParsers.h"

#include "core/cli/EngineDisplay.h"
#include "core/models/ByteFormatting.h"
#include "core/models/TextLines.h"

#include <QHash>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvo::CleanParsers {
namespace {

const QString kGeneral = QStringLiteral("General");
const QString kNotMeasured = QStringLiteral("Not measured");

constexpr char32_t kSectionMarker = U'\u27A4'; // ➤
// Item markers: ○ and • of older releases, → of current ones.
constexpr std::array<char32_t, 3> kItemMarkers{U'\u25CB', U'\u2022', U'\u2192'};

// The engine's line forms are matched by hand, one pass per line: a dry run runs to hundreds
// of thousands of lines. The grammar, "\s" and "\d" with their Unicode meaning, letters in
// any case:
//   suffix       (\s*·\s* | \s*,\s+ | \s+) COUNT (would (clean|free|empty)\s*,?\s*)? COUNT
//                (about\s+)? (\d+(\.\d+)?\s*[KMGT]?B)? \s* (dry(-run)?)? END
//   parenthesised \s+ COUNT \(\s*\d+(\.\d+)?\s*[KMGT]?B\s*,?\s*(dry(-run)?)?\s*\) END
//   COUNT        (\d+\s+(items?|dirs?|files?|projects?),?\s*)?
// A comma before the size separates only when a blank follows it, so "1,234 MB" keeps its
// thousands comma. Every greedy run below is followed by something it cannot match, so taking
// all of it never loses a match.
class LineScanner
{
public:
    explicit LineScanner(QStringView text) : m_text(text) {}

    qsizetype size() const { return m_text.size(); }

    char32_t at(qsizetype i, qsizetype *units) const
    {
        const QChar c = m_text[i];
        if (c.isHighSurrogate() && i + 1 < m_text.size() && m_text[i + 1].isLowSurrogate()) {
            *units = 2;
            return QChar::surrogateToUcs4(c, m_text[i + 1]);
        }
        *units = 1;
        return c.unicode();
    }

    bool isSpace(qsizetype i) const
    {
        return i < size() && TextLines::isRegexSpace(m_text[i].unicode());
    }

    qsizetype spaces(qsizetype i) const
    {
        while (isSpace(i)) {
            ++i;
        }
        return i;
    }

    // A decimal digit of any script (\d), or 0.
    qsizetype digit(qsizetype i) const
    {
        if (i >= size()) {
            return 0;
        }
        qsizetype units = 0;
        const char32_t c = at(i, &units);
        return QChar::isDigit(c) ? units : 0;
    }

    qsizetype digits(qsizetype i) const
    {
        while (const qsizetype units = digit(i)) {
            i += units;
        }
        return i;
    }

    // The letter at i folded as the case-insensitive match folds it (the Kelvin sign is a
    // "k", the long s an "s").
    char16_t folded(qsizetype i) const
    {
        if (i >= size()) {
            return 0;
        }
        const char16_t c = m_text[i].unicode();
        if (c >= u'A' && c <= u'Z') {
            return char16_t(c - u'A' + u'a');
        }
        if (c == 0x212A) {
            return u'k';
        }
        if (c == 0x017F) {
            return u's';
        }
        return c;
    }

    // A lower-case ASCII word at i in any case; its end or -1.
    qsizetype word(qsizetype i, std::string_view text) const
    {
        for (const char c : text) {
            if (folded(i) != char16_t(c)) {
                return -1;
            }
            ++i;
        }
        return i;
    }

    bool is(qsizetype i, char16_t c) const { return i < size() && m_text[i].unicode() == c; }

    // \d+\s+(items?|dirs?|files?|projects?),?\s*
    qsizetype count(qsizetype i) const
    {
        const qsizetype number = digits(i);
        if (number == i) {
            return -1;
        }
        const qsizetype blank = spaces(number);
        if (blank == number) {
            return -1;
        }
        for (const std::string_view unit : {"item", "dir", "file", "project"}) {
            qsizetype end = word(blank, unit);
            if (end < 0) {
                continue;
            }
            if (folded(end) == u's') {
                ++end;
            }
            if (is(end, u',')) {
                ++end;
            }
            return spaces(end);
        }
        return -1;
    }

    // \d+(\.\d+)?\s*[KMGT]?B
    qsizetype sizeToken(qsizetype i) const
    {
        qsizetype end = digits(i);
        if (end == i) {
            return -1;
        }
        if (is(end, u'.') && digit(end + 1)) {
            end = digits(end + 1);
        }
        end = spaces(end);
        const char16_t unit = folded(end);
        if (unit == u'k' || unit == u'm' || unit == u'g' || unit == u't') {
            ++end;
        }
        return folded(end) == u'b' ? end + 1 : -1;
    }

    // (dry(-run)?)? then the end, with `trail` blanks allowed before the end.
    template <typename Rest> bool dryThen(qsizetype i, Rest rest) const
    {
        if (const qsizetype dry = word(i, "dry"); dry >= 0) {
            if (const qsizetype run = word(dry, "-run"); run >= 0 && rest(run)) {
                return true;
            }
            if (rest(dry)) {
                return true;
            }
        }
        return rest(i);
    }

    // An optional part: the rest after it, or the rest without it.
    template <typename Rest> static bool optional(qsizetype end, qsizetype i, Rest rest)
    {
        return (end >= 0 && rest(end)) || rest(i);
    }

    bool suffixAfterSeparator(qsizetype i) const
    {
        const auto end = [this](qsizetype at) { return at == size(); };
        const auto tail = [this, end](qsizetype at) { return dryThen(spaces(at), end); };
        const auto size = [this, tail](qsizetype at) { return optional(sizeToken(at), at, tail); };
        const auto about = [this, size](qsizetype at) {
            const qsizetype word = this->word(at, "about");
            const qsizetype blank = word >= 0 ? spaces(word) : -1;
            return optional(blank > word ? blank : -1, at, size);
        };
        const auto secondCount = [this, about](qsizetype at) {
            return optional(count(at), at, about);
        };
        const auto would = [this, secondCount](qsizetype at) {
            qsizetype verb = word(at, "would ");
            if (verb >= 0) {
                qsizetype after = -1;
                for (const std::string_view each : {"clean", "free", "empty"}) {
                    if ((after = word(verb, each)) >= 0) {
                        break;
                    }
                }
                verb = after;
            }
            if (verb >= 0) {
                verb = spaces(verb);
                if (is(verb, u',')) {
                    ++verb;
                }
                verb = spaces(verb);
            }
            return optional(verb, at, secondCount);
        };
        return optional(count(i), i, would);
    }

    bool suffixAt(qsizetype i) const
    {
        const qsizetype blank = spaces(i);
        if (is(blank, u'\u00B7') && suffixAfterSeparator(spaces(blank + 1))) {
            return true;
        }
        if (is(blank, u',') && isSpace(blank + 1) && suffixAfterSeparator(spaces(blank + 1))) {
            return true;
        }
        return blank > i && suffixAfterSeparator(blank);
    }

    bool parenthesisedAt(qsizetype i) const
    {
        const qsizetype blank = spaces(i);
        if (blank == i) {
            return false;
        }
        const auto close = [this](qsizetype at) {
            at = spaces(at);
            return is(at, u')') && at + 1 == size();
        };
        const auto inside = [this, close](qsizetype at) {
            if (!is(at, u'(')) {
                return false;
            }
            at = sizeToken(spaces(at + 1));
            if (at < 0) {
                return false;
            }
            at = spaces(at);
            if (is(at, u',')) {
                ++at;
            }
            return dryThen(spaces(at), close);
        };
        return optional(count(blank), blank, inside);
    }

    // Where the plain or the parenthesised size part starts, leftmost first, or -1.
    qsizetype suffix(bool parenthesised) const
    {
        for (qsizetype i = 0; i < size(); ++i) {
            const char16_t c = m_text[i].unicode();
            if (parenthesised ? isSpace(i) && parenthesisedAt(i)
                              : (isSpace(i) || c == u'\u00B7' || c == u',') && suffixAt(i)) {
                return i;
            }
        }
        return -1;
    }

    // Where the size part of a row body starts (parenthesised form first), or -1.
    qsizetype sizeSuffix() const
    {
        const qsizetype parenthesised =
            m_text.endsWith(QLatin1Char(')')) ? suffix(true) : qsizetype(-1);
        return parenthesised >= 0 ? parenthesised : suffix(false);
    }

    // "· scanning 12 entries" at the end, or "· review with " anywhere.
    bool isInformation() const
    {
        for (qsizetype i = 0; i < size(); ++i) {
            if (!is(i, u'\u00B7')) {
                continue;
            }
            const qsizetype start = spaces(i + 1);
            if (const qsizetype review = word(start, "review with");
                review >= 0 && isSpace(review)) {
                return true;
            }
            qsizetype at = word(start, "scanning");
            if (at < 0 || !isSpace(at)) {
                continue;
            }
            const qsizetype number = digits(spaces(at));
            if (number == spaces(at) || !isSpace(number)) {
                continue;
            }
            at = word(spaces(number), "entr");
            if (at < 0) {
                continue;
            }
            for (const std::string_view ending : {"y", "ies"}) {
                const qsizetype end = word(at, ending);
                if (end >= 0 && spaces(end) == size()) {
                    return true;
                }
            }
        }
        return false;
    }

    // "Would clean" and then a blank or the end.
    bool isSectionSummary() const
    {
        const qsizetype end = word(0, "would clean");
        return end >= 0 && (end == size() || isSpace(end));
    }

    // Whether any of the lower-case ASCII words stands in the text, in any case (the same
    // folding as Qt's case-insensitive search).
    template <std::size_t N> bool containsAny(const std::array<std::string_view, N> &words) const
    {
        quint32 firsts = 0;
        for (const std::string_view each : words) {
            firsts |= 1u << (each.front() - 'a');
        }
        for (qsizetype i = 0; i < size(); ++i) {
            const char16_t first = folded(i);
            if (first < u'a' || first > u'z' || !(firsts & (1u << (first - u'a')))) {
                continue;
            }
            for (const std::string_view each : words) {
                if (char16_t(each.front()) == first && word(i, each) >= 0) {
                    return true;
                }
            }
        }
        return false;
    }

private:
    QStringView m_text;
};

// The size of a summary line ("Would clean 10 items, about 2.9MB"): the plain size part of
// the line after one blank.
std::optional<qint64> summarySize(QStringView body)
{
    const QString spaced = QLatin1Char(' ') + body.toString();
    const qsizetype at = LineScanner(spaced).suffix(false);
    return at >= 0 ? ByteFormatting::parseSizeToken(QStringView(spaced).sliced(at)) : std::nullopt;
}

// Nothing below U+0300 composes or decomposes: such a text is its own canonical key.
bool isOwnCanonicalKey(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x300; });
}

// The canonical key, sharing the text itself where it is its own key.
QString canonical(const QString &text)
{
    return isOwnCanonicalKey(text) ? text : TextLines::canonicalKey(text);
}

bool isItemMarker(char32_t c)
{
    return std::find(kItemMarkers.begin(), kItemMarkers.end(), c) != kItemMarkers.end();
}

// --- clean-list file ---

// A path the list names first, as views of the list's text: only the paths kept in the plan
// become strings of their own.
struct ListedEntry
{
    QStringView path;
    qint64 bytes = -1;   // -1: the size did not read
    quint32 section = 0; // index in the sections read, with kOwnKey where the key differs
    quint32 row = 0;     // the row it joins, or kCovered
};

constexpr quint32 kOwnKey = quint32(1) << 31;
constexpr quint32 kCovered = std::numeric_limits<quint32>::max();

// The entries and their canonical keys: the path itself for nearly all, else a string of its
// own, kept in entry order.
class ListedEntries
{
public:
    explicit ListedEntries(std::size_t expected) { m_entries.reserve(expected); }

    std::vector<ListedEntry> &entries() { return m_entries; }

    QStringView key(std::size_t index) const
    {
        const ListedEntry &entry = m_entries[index];
        if (!(entry.section & kOwnKey)) {
            return entry.path;
        }
        const auto own = std::lower_bound(m_ownKeys.begin(), m_ownKeys.end(), index,
                                          [](const std::pair<std::size_t, QString> &each,
                                             std::size_t at) { return each.first < at; });
        return own->second;
    }

    // The key the next entry will have, made canonical where it needs to be.
    QStringView keyForNext(QStringView path)
    {
        if (isOwnCanonicalKey(path)) {
            return path;
        }
        if (!m_ownKeys.empty() && m_ownKeys.back().first == m_entries.size()) {
            m_ownKeys.pop_back(); // left by a path listed before
        }
        m_ownKeys.emplace_back(m_entries.size(), TextLines::canonicalKey(path));
        return m_ownKeys.back().second;
    }

    void add(ListedEntry entry, QStringView key)
    {
        if (key.data() != entry.path.data()) {
            entry.section |= kOwnKey;
        }
        m_entries.push_back(entry);
    }

    void clear()
    {
        std::vector<ListedEntry>().swap(m_entries);
        std::vector<std::pair<std::size_t, QString>>().swap(m_ownKeys);
    }

private:
    std::vector<ListedEntry> m_entries;
    // A moved QString keeps its buffer, so views of these outlive the vector's growth.
    std::vector<std::pair<std::size_t, QString>> m_ownKeys;
};

// The path without its last component; a trailing "/" is ignored and "/" stays "/". On a
// canonical key it gives the parent's key: the canonical form never moves a "/".
QStringView parentPath(QStringView p)
{
    while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) {
        p.chop(1);
    }
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) {
        return QStringView();
    }
    if (slash == 0) {
        return p.first(1);
    }
    QStringView parent = p.first(slash);
    while (parent.size() > 1 && parent.endsWith(QLatin1Char('/'))) {
        parent.chop(1);
    }
    return parent;
}

// The canonical keys of the listed paths, as entry numbers. A key's parents are its prefixes,
// so the hashes of all of them come from one pass over the key.
class ListedKeys
{
public:
    static quint64 hashOf(QStringView key)
    {
        quint64 hash = 1469598103934665603ULL;
        for (const QChar c : key) {
            hash = (hash ^ c.unicode()) * 1099511628211ULL;
        }
        return hash * 0x9E3779B97F4A7C15ULL;
    }

    static void prefixHashes(QStringView key, std::vector<quint64> &hashes)
    {
        hashes.resize(std::size_t(key.size()) + 1);
        quint64 hash = 1469598103934665603ULL;
        hashes[0] = hash;
        for (qsizetype i = 0; i < key.size(); ++i) {
            hash = (hash ^ key[i].unicode()) * 1099511628211ULL;
            hashes[std::size_t(i) + 1] = hash * 0x9E3779B97F4A7C15ULL;
        }
    }

    ListedKeys(const ListedEntries &entries, std::size_t expected) : m_entries(entries)
    {
        std::size_t capacity = 16;
        while (capacity < expected * 2) {
            capacity *= 2;
        }
        m_slots.assign(capacity, Slot{});
    }

    bool contains(QStringView key, quint64 hash) const
    {
        // Most parents looked up are not listed: a small bit table answers those without
        // touching the large one.
        if (!(m_seen[std::size_t(hash >> 40) & (kSeenBits - 1)])) {
            return false;
        }
        const auto tag = quint32(hash >> 32);
        for (std::size_t i = hash & (m_slots.size() - 1);; i = (i + 1) & (m_slots.size() - 1)) {
            const Slot &slot = m_slots[i];
            if (slot.entry == 0) {
                return false;
            }
            if (slot.tag == tag && m_entries.key(slot.entry - 1) == key) {
                return true;
            }
        }
    }

    // Adds `entry` under `key` unless the key is there already (then false).
    bool insert(QStringView key, quint64 hash, std::size_t entry)
    {
        if ((m_count + 1) * 2 > m_slots.size()) {
            grow();
        }
        const auto tag = quint32(hash >> 32);
        for (std::size_t i = hash & (m_slots.size() - 1);; i = (i + 1) & (m_slots.size() - 1)) {
            Slot &slot = m_slots[i];
            if (slot.entry == 0) {
                slot = {quint32(entry + 1), tag};
                m_seen[std::size_t(hash >> 40) & (kSeenBits - 1)] = true;
                ++m_count;
                return true;
            }
            if (slot.tag == tag && m_entries.key(slot.entry - 1) == key) {
                return false;
            }
        }
    }

private:
    // Entry numbers fit: the texts read are far below 2^32 lines.
    struct Slot
    {
        quint32 entry = 0; // its number + 1; 0: free
        quint32 tag = 0;   // the hash's upper half
    };

    void grow()
    {
        std::vector<Slot> old(m_slots.size() * 2);
        old.swap(m_slots);
        m_count = 0;
        for (const Slot &slot : old) {
            if (slot.entry != 0) {
                const QStringView key = m_entries.key(slot.entry - 1);
                insert(key, hashOf(key), slot.entry - 1);
            }
        }
    }

    static constexpr std::size_t kSeenBits = std::size_t(1) << 20;
    const ListedEntries &m_entries;
    std::vector<Slot> m_slots;
    std::vector<bool> m_seen = std::vector<bool>(kSeenBits);
    std::size_t m_count = 0;
};

QString trimSectionLine(QStringView line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    const auto strip = [](QChar c) { return c == QLatin1Char('=') || c == QLatin1Char(' '); };
    while (begin < end && strip(line.at(begin))) {
        ++begin;
    }
    while (end > begin && strip(line.at(end - 1))) {
        --end;
    }
    return line.sliced(begin, end - begin).toString();
}

// Folder names shown as their product's name.
QStringView friendlyName(QStringView folder)
{
    static constexpr std::array<std::pair<std::u16string_view, std::u16string_view>, 15> kTable{{
        {u"com.apple.helpd", u"macOS Help"},
        {u"GeoServices", u"Apple Maps"},
        {u"com.apple.AppleMediaServices", u"Apple Media Services"},
        {u"com.apple.parsecd", u"Spotlight"},
        {u"com.apple.python", u"Apple Python"},
        {u"com.anysphere.sand", u"Cursor"},
        {u"com.amazon.QuickWork.mac", u"AWS Quick"},
        {u"quickwork", u"AWS Quick"},
        {u"deepai-code-desktop", u"DeepAI Code"},
        {u"org.deepai.code", u"DeepAI Code"},
        {u"CoreSimulator", u"Xcode Simulator"},
        {u"cursor-compile-cache", u"Cursor"},
        {u"PassKit", u"Apple Wallet"},
        {u"com.openai.chat", u"ChatGPT"},
        {u"com.anthropic.claudefordesktop", u"Claude"},
    }};
    for (const auto &[from, to] : kTable) {
        if (QStringView(from) == folder) {
            return to;
        }
    }
    return folder;
}

// name() appended to `out`, so that a reader of many paths can reuse one buffer.
void appendName(QString &out, QStringView path)
{
    // The path's components, without the allocation of a split per entry.
    QVarLengthArray<QStringView, 32> parts;
    for (qsizetype start = 0; start <= path.size();) {
        qsizetype slash = path.indexOf(QLatin1Char('/'), start);
        if (slash < 0) {
            slash = path.size();
        }
        if (slash > start) {
            parts.append(path.sliced(start, slash - start));
        }
        start = slash + 1;
    }
    // "/name/" somewhere in the path: a component with a "/" on both sides. Its end, or -1.
    const auto between = [&parts, path](QLatin1String name) -> qsizetype {
        for (const QStringView part : parts) {
            const qsizetype end = part.data() - path.data() + part.size();
            if (part == name && part.data() != path.data() && end < path.size()) {
                return end;
            }
        }
        return -1;
    };
    if (between(QLatin1String(".npm")) >= 0) {
        out += between(QLatin1String("_logs")) >= 0 ? QLatin1String("npm logs")
                                                    : QLatin1String("npm cache");
        return;
    }
    const auto indexOf = [&parts](QLatin1String part) -> qsizetype {
        const auto found = std::find(parts.begin(), parts.end(), part);
        return found == parts.end() ? -1 : found - parts.begin();
    };
    if (!parts.isEmpty()) {
        const qsizetype next = indexOf(QLatin1String(".next"));
        if (next > 0) {
            const QStringView project = parts.at(next - 1);
            if (next >= 2 && project == QLatin1String("src")) {
                out += parts.at(next - 2);
                out += QLatin1String("/src");
            } else {
                out += project;
            }
            out += QStringLiteral(" · Next.js build cache");
            return;
        }
        if (parts.last() == QLatin1String("__pycache__")) {
            if (parts.size() >= 2) {
                out += parts.at(parts.size() - 2);
            } else {
                out += QLatin1String("Python");
            }
            out += QStringLiteral(" · Python bytecode");
            return;
        }
    }
    const auto clangCache = [&parts, path]() {
        for (const QStringView part : parts) {
            const qsizetype end = part.data() - path.data() + part.size();
            if (part == QLatin1String("clang") && part.data() != path.data() &&
                path.sliced(end).startsWith(QLatin1String("/ModuleCache"))) {
                return true;
            }
        }
        return false;
    };
    if (clangCache()) {
        out += QLatin1String("Clang module cache");
        return;
    }
    if (parts.isEmpty()) {
        out += path;
        return;
    }

    static constexpr std::array<QLatin1String, 3> anchors{
        QLatin1String("Application Support"), QLatin1String("Caches"), QLatin1String("Logs")};
    for (const QLatin1String anchor : anchors) {
        const qsizetype at = indexOf(anchor);
        if (at < 0 || at + 1 >= parts.size()) {
            continue;
        }
        const QStringView folder = parts.at(at + 1);
        // ".ShipIt" or "-updater" at the end, any letter case.
        QStringView cleaned = folder;
        const LineScanner scanner(folder);
        for (const std::string_view ending :
             {std::string_view(".shipit"), std::string_view("-updater")}) {
            const qsizetype from = folder.size() - qsizetype(ending.size());
            if (from >= 0 && scanner.word(from, ending) >= 0) {
                cleaned = folder.first(from);
                break;
            }
        }
        out += friendlyName(cleaned);
        if (cleaned.size() != folder.size()) {
            out += QStringLiteral(" · Updater cache");
        } else if (anchor == QLatin1String("Logs")) {
            out += QStringLiteral(" · Logs");
        } else if (anchor == QLatin1String("Application Support") && at + 2 < parts.size()) {
            out += QStringLiteral(" · ");
            out += parts.at(at + 2);
        } else {
            out += QStringLiteral(" · Cache");
        }
        return;
    }
    out += parts.last();
}

// --- maintenance preview ---

// ○ • → leave the state to the words of the line; the others decide it.
constexpr std::u32string_view kTaskMarkers = U"○◎•-✓✔✗✘→";

bool containsAny(const QString &text, std::initializer_list<const char *> words)
{
    return std::any_of(words.begin(), words.end(),
                       [&text](const char *word) { return text.contains(QLatin1String(word)); });
}

OptimizeTask::State taskState(char32_t marker, const QString &title)
{
    const QString lower = title.toLower();
    // "failed to " and "not found" are how current releases word a failed or missing step.
    if (marker == U'-' || marker == U'✗' || marker == U'✘' ||
        containsAny(lower, {"not readable", "permission denied", "blocked", "not writable",
                            "failed to "})) {
        return OptimizeTask::State::Blocked;
    }
    if (marker == U'◎' ||
        containsAny(lower, {"skipped", "not available", "unavailable", "not found"})) {
        return OptimizeTask::State::Skipped;
    }
    if (marker == U'✓' || marker == U'✔' ||
        containsAny(lower,
                    {"already ", "all healthy", "is healthy", "all preference files valid"}) ||
        (lower.startsWith(QLatin1String("no ")) && lower.contains(QLatin1String("found")))) {
        return OptimizeTask::State::Done;
    }
    return OptimizeTask::State::Planned;
}

} // namespace

const QRegularExpression &aiNamePattern()
{
    static const QRegularExpression pattern = EngineDisplay::unicodeRegex(QStringLiteral(
        "(?i)\\b(claude|anthropic|cursor|codex|ollama|openai|chatgpt|huggingface|lm studio|"
        "deepai|grok bot|copilot|windsurf|gemini|anysphere)\\b"));
    return pattern;
}

bool isAIName(const QString &text)
{
    // Most texts hold none of the names: a scan for them in any case spares the expression.
    static constexpr std::array<std::string_view, 15> kNames{
        "claude",   "anthropic", "cursor",      "codex",     "ollama",
        "openai",   "chatgpt",   "huggingface", "lm studio", "deepai",
        "grok bot", "copilot",   "windsurf",    "gemini",    "anysphere"};
    return LineScanner(text).containsAny(kNames) && aiNamePattern().match(text).hasMatch();
}

CleanPlan parseDryRun(QString text)
{
    CleanPlan plan;
    plan.raw = EngineDisplay::stripEscapeCodes(std::move(text));
    // At most a row a line: room for all at once, so the list never grows by copying.
    plan.items.reserve(std::count(plan.raw.cbegin(), plan.raw.cend(), u'\n') + 1);

    QString section = kGeneral;
    QString sectionKey = canonical(section);
    // Unmeasured rows already added, by section and title, so repeats add nothing.
    QSet<std::pair<QString, QString>> unmeasured;
    // Rows of one size share their size text.
    QHash<qint64, QString> sizeTexts;
    TextLines::forEachLine(plan.raw, [&](QStringView rawLine) {
        const QStringView line = TextLines::trimmedView(rawLine);
        const char32_t marker = TextLines::firstCodePoint(line);
        if (marker == kSectionMarker) {
            section = TextLines::trimmedView(TextLines::afterFirstCodePointView(line)).toString();
            sectionKey = canonical(section);
            return;
        }
        if (!isItemMarker(marker)) {
            return;
        }
        // What the engine will leave alone is no row: "skipped (…)", "would skip (whitelist)".
        static constexpr std::array<std::string_view, 2> kLeftAlone{"skipped", "would skip"};
        if (const LineScanner whole(line); whole.containsAny(kLeftAlone) || whole.isInformation()) {
            return;
        }
        const QStringView body = TextLines::trimmedView(TextLines::afterFirstCodePointView(line));
        const LineScanner scanner(body);
        QString title;
        std::optional<qint64> bytes;
        if (scanner.isSectionSummary()) {
            title = section;
            bytes = summarySize(body);
        } else if (const qsizetype at = scanner.sizeSuffix(); at >= 0) {
            title = body.first(at).toString();
            bytes = ByteFormatting::parseSizeToken(body.sliced(at));
        } else {
            title = body.toString();
        }
        if (title.isEmpty()) {
            return;
        }

        CleanPlanItem row;
        row.ordinal = static_cast<int>(plan.items.size());
        row.section = section;
        row.isAI = isAIName(title);
        if (bytes) {
            row.measured = true;
            row.bytes = *bytes;
            auto known = sizeTexts.constFind(*bytes);
            if (known == sizeTexts.cend()) {
                known = sizeTexts.insert(*bytes, ByteFormatting::sizeText(*bytes));
            }
            row.sizeText = *known;
        } else {
            auto key = std::make_pair(sectionKey, canonical(title));
            if (unmeasured.contains(key)) {
                return;
            }
            unmeasured.insert(std::move(key));
            row.measured = false;
            row.bytes = 0;
            row.sizeText = kNotMeasured;
        }
        row.title = std::move(title);
        plan.items.append(std::move(row));
    });
    plan.totalBytes = CleanPlan::sumBytes(plan.items);
    return plan;
}

std::optional<CleanPlan> manifest(const QString &text, const QString &raw)
{
    // The summary stands at the end: looked for from there.
    if (!text.startsWith(QLatin1String("# Mole Cleanup Preview")) ||
        text.lastIndexOf(QLatin1String("# Summary")) < 0) {
        return std::nullopt;
    }

    // First pass: the first listing of a path wins, also across sections. Paths stay views of
    // the text; only those that need it get a canonical key of their own.
    std::vector<QString> sections{kGeneral};
    // At most one entry a line: room for all at once, so the list never grows by copying.
    const std::size_t lines = std::size_t(std::count(text.cbegin(), text.cend(), u'\n')) + 1;
    ListedEntries listedEntries(lines);
    std::vector<ListedEntry> &entries = listedEntries.entries();
    std::optional<ListedKeys> listed(std::in_place, listedEntries, lines);
    TextLines::forEachLine(text, [&](QStringView line) {
        if (line.startsWith(QLatin1String("=== "))) {
            sections.push_back(trimSectionLine(line));
            return;
        }
        if (!line.startsWith(QLatin1Char('/'))) {
            return;
        }
        const qsizetype mark = line.lastIndexOf(QLatin1String("  # "));
        if (mark < 0) {
            return;
        }
        const QStringView path = line.first(mark);
        const QStringView key = listedEntries.keyForNext(path);
        if (!listed->insert(key, ListedKeys::hashOf(key), entries.size())) {
            return;
        }
        const QStringView annotation = line.sliced(mark + 4);
        const qsizetype comma = annotation.indexOf(QLatin1Char(','));
        // An unreadable size still stands for a path the engine removes: keep it, unmeasured.
        const std::optional<qint64> bytes =
            ByteFormatting::parseSizeToken(comma < 0 ? annotation : annotation.first(comma));
        listedEntries.add({path, bytes.value_or(-1), quint32(sections.size() - 1), 0}, key);
    });

    // Second pass: drop what a listed folder covers, merge by section and title.
    QList<CleanPlanItem> rows;
    QHash<QString, quint32> rowByKey;
    std::vector<quint64> hashes;
    QString rowKey; // reused: most entries join a row that exists
    for (std::size_t index = 0; index < entries.size(); ++index) {
        ListedEntry &entry = entries[index];
        const QStringView key = listedEntries.key(index);
        ListedKeys::prefixHashes(key, hashes);
        const auto isListed = [&](QStringView parent) {
            return listed->contains(parent, hashes[std::size_t(parent.size())]);
        };
        QStringView parent = parentPath(key);
        while (parent.size() >= 2 && !isListed(parent)) {
            parent = parentPath(parent);
        }
        if (isListed(parent)) {
            entry.row = kCovered;
            continue;
        }

        const QString &section = sections[entry.section & ~kOwnKey];
        rowKey.resize(0);
        rowKey.append(QStringView(section));
        rowKey.append(QLatin1Char('|'));
        appendName(rowKey, entry.path);
        auto found = isOwnCanonicalKey(rowKey)
                         ? rowByKey.constFind(rowKey)
                         : rowByKey.constFind(TextLines::canonicalKey(rowKey));
        if (found == rowByKey.cend()) {
            CleanPlanItem row;
            row.ordinal = 0;
            row.measured = false;
            row.section = section;
            row.title = QStringView(rowKey).sliced(section.size() + 1).toString();
            row.bytes = 0;
            row.isAI = isAIName(row.title);
            row.selected = true;
            const QString key = isOwnCanonicalKey(rowKey)
                                    ? QString(rowKey.constData(), rowKey.size())
                                    : TextLines::canonicalKey(rowKey);
            found = rowByKey.insert(key, quint32(rows.size()));
            rows.append(std::move(row));
        }
        entry.row = *found;
        if (entry.bytes >= 0) {
            CleanPlanItem &row = rows[*found];
            row.measured = true;
            row.bytes = ByteFormatting::saturatingAdd(row.bytes, entry.bytes);
        }
    }
    listed.reset();
    if (rows.isEmpty()) {
        return std::nullopt;
    }

    rowByKey.clear();

    // Each row's paths, in one array grouped by row, sorted on the keys made above so that no
    // comparison normalises a text again.
    std::vector<quint32> starts(std::size_t(rows.size()) + 1);
    for (const ListedEntry &entry : entries) {
        if (entry.row != kCovered) {
            ++starts[entry.row + 1];
        }
    }
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    std::vector<QStringView> paths;
    {
        std::vector<quint32> grouped(starts.back());
        std::vector<quint32> next(starts.begin(), starts.end() - 1);
        for (std::size_t index = 0; index < entries.size(); ++index) {
            if (entries[index].row != kCovered) {
                grouped[next[entries[index].row]++] = quint32(index);
            }
        }
        const auto byKey = [&listedEntries](quint32 a, quint32 b) {
            return TextLines::compareKeys(listedEntries.key(a), listedEntries.key(b)) < 0;
        };
        for (std::size_t r = 0; r + 1 < starts.size(); ++r) {
            std::sort(grouped.begin() + starts[r], grouped.begin() + starts[r + 1], byKey);
        }
        paths.reserve(grouped.size());
        for (const quint32 index : grouped) {
            paths.push_back(entries[index].path);
        }
    }
    // The paths' own strings are most of the plan: what only led to them goes first.
    listedEntries.clear();

    QStringList idKeys;
    idKeys.reserve(rows.size());
    for (qsizetype r = 0; r < rows.size(); ++r) {
        CleanPlanItem &row = rows[r];
        const auto begin = paths.cbegin() + starts[std::size_t(r)];
        const auto end = paths.cbegin() + starts[std::size_t(r) + 1];
        row.paths.reserve(end - begin);
        for (auto at = begin; at != end; ++at) {
            row.paths.append(at->toString());
        }
        row.sizeText = row.measured ? ByteFormatting::sizeText(row.bytes) : kNotMeasured;
        idKeys.append(canonical(row.id()));
    }
    std::vector<qsizetype> order(std::size_t(rows.size()));
    std::iota(order.begin(), order.end(), 0);
    // Plan order: more bytes first, then id by code point.
    std::stable_sort(order.begin(), order.end(), [&rows, &idKeys](qsizetype a, qsizetype b) {
        if (rows[a].bytes != rows[b].bytes) {
            return rows[a].bytes > rows[b].bytes;
        }
        return TextLines::compareKeys(idKeys[a], idKeys[b]) < 0;
    });

    CleanPlan plan;
    plan.items.reserve(rows.size());
    for (const qsizetype r : order) {
        plan.items.append(std::move(rows[r]));
    }
    plan.totalBytes = CleanPlan::sumBytes(plan.items);
    plan.raw = raw;
    return plan;
}

QString name(const QString &path)
{
    QString title;
    appendName(title, path);
    return title;
}

QList<OptimizeTask> parseOptimizeDryRun(const QString &text)
{
    QList<OptimizeTask> tasks;
    QString section = kGeneral;
    for (const QString &rawLine : TextLines::split(EngineDisplay::stripEscapeCodes(text))) {
        const QString line = TextLines::trimmed(rawLine);
        const char32_t marker = TextLines::firstCodePoint(line);
        if (marker == kSectionMarker) {
            QString name = line;
            name.remove(QStringLiteral("➤"));
            section = TextLines::trimmed(name);
            continue;
        }
        if (line.startsWith(QLatin1String("===")) ||
            line.startsWith(QLatin1String("Dry Run Complete"))) {
            break;
        }
        if (section == kGeneral || section.isEmpty() || line.isEmpty()) {
            continue;
        }
        if (marker == 0 || kTaskMarkers.find(marker) == std::u32string_view::npos) {
            continue;
        }
        const QString title = TextLines::trimmed(TextLines::afterFirstCodePoint(line));
        if (title.isEmpty()) {
            continue;
        }
        tasks.append({static_cast<int>(tasks.size()), section, title, taskState(marker, title)});
    }
    return tasks;
}

} // namespace kelvo::CleanParsers
