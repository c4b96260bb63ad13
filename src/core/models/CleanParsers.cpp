#include "core/models/CleanParsers.h"

#include "core/cli/EngineDisplay.h"
#include "core/models/ByteFormatting.h"
#include "core/models/TextLines.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace kelvo::CleanParsers {
namespace {

const QString kGeneral = QStringLiteral("General");
const QString kNotMeasured = QStringLiteral("Not measured");

constexpr char32_t kSectionMarker = U'\u27A4'; // ➤
// Item markers: ○ and • of older releases, → of current ones.
constexpr std::array<char32_t, 3> kItemMarkers{U'\u25CB', U'\u2022', U'\u2192'};

// What may follow a title: a count ("3 items,", "1 project,"), "would clean", "would free" or
// "would empty" (current releases put a count after it: "would empty, 3 items"), "about", a
// size and "dry". A comma before the size separates only when a blank follows it, so
// "1,234 MB" keeps its thousands comma.
const QString &countPattern()
{
    static const QString count =
        QStringLiteral("(?:\\d+\\s+(?:items?|dirs?|files?|projects?),?\\s*)?");
    return count;
}

const QRegularExpression &sizeSuffixPattern()
{
    static const QRegularExpression pattern = EngineDisplay::unicodeRegex(
        QStringLiteral("(?i)(?:\\s*·\\s*|\\s*,\\s+|\\s+)") + countPattern() +
        QStringLiteral("(?:would (?:clean|free|empty)\\s*,?\\s*)?") + countPattern() +
        QStringLiteral("(?:about\\s+)?(?:\\d+(?:\\.\\d+)?\\s*[KMGT]?B)?\\s*(?:dry(?:-run)?)?$"));
    return pattern;
}

// Older releases put the size in parentheses: "NAME (45.2GB, dry)", "NAME 10 items (5.1MB dry)".
const QRegularExpression &parenthesisedSizePattern()
{
    static const QRegularExpression pattern = EngineDisplay::unicodeRegex(
        QStringLiteral("(?i)\\s+") + countPattern() +
        QStringLiteral("\\(\\s*\\d+(?:\\.\\d+)?\\s*[KMGT]?B\\s*,?\\s*(?:dry(?:-run)?)?\\s*\\)$"));
    return pattern;
}

// Lines that only inform: "· scanning 12 entries" while the engine looks, "· review with docker
// system df" where it leaves the work to another tool.
const QRegularExpression &informationPattern()
{
    static const QRegularExpression pattern = EngineDisplay::unicodeRegex(
        QStringLiteral("(?i)·\\s*(?:scanning\\s+\\d+\\s+entr(?:y|ies)\\s*$|review with\\s)"));
    return pattern;
}

// The size part of a row body, or no match.
QRegularExpressionMatch sizeSuffix(const QString &body)
{
    QRegularExpressionMatch match = parenthesisedSizePattern().match(body);
    return match.hasMatch() ? match : sizeSuffixPattern().match(body);
}

// "Would clean 10 items, about 2.9MB": a whole section's leftovers in one line.
bool isSectionSummary(const QString &body)
{
    static const QRegularExpression pattern =
        EngineDisplay::unicodeRegex(QStringLiteral("(?i)^would clean(?:\\s|$)"));
    return pattern.match(body).hasMatch();
}

bool isItemMarker(char32_t c)
{
    return std::find(kItemMarkers.begin(), kItemMarkers.end(), c) != kItemMarkers.end();
}

// --- clean-list file ---

struct ListedEntry
{
    QString section;
    QString path;
    std::optional<qint64> bytes;
};

// The path without its last component; a trailing "/" is ignored and "/" stays "/".
QString parentPath(const QString &path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) {
        p.chop(1);
    }
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) {
        return QString();
    }
    if (slash == 0) {
        return QStringLiteral("/");
    }
    QString parent = p.left(slash);
    while (parent.size() > 1 && parent.endsWith(QLatin1Char('/'))) {
        parent.chop(1);
    }
    return parent;
}

QString trimSectionLine(const QString &line)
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
    return line.mid(begin, end - begin);
}

const QHash<QString, QString> &friendlyNames()
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("com.apple.helpd"), QStringLiteral("macOS Help")},
        {QStringLiteral("GeoServices"), QStringLiteral("Apple Maps")},
        {QStringLiteral("com.apple.AppleMediaServices"), QStringLiteral("Apple Media Services")},
        {QStringLiteral("com.apple.parsecd"), QStringLiteral("Spotlight")},
        {QStringLiteral("com.apple.python"), QStringLiteral("Apple Python")},
        {QStringLiteral("com.anysphere.sand"), QStringLiteral("Cursor")},
        {QStringLiteral("com.amazon.QuickWork.mac"), QStringLiteral("AWS Quick")},
        {QStringLiteral("quickwork"), QStringLiteral("AWS Quick")},
        {QStringLiteral("deepai-code-desktop"), QStringLiteral("DeepAI Code")},
        {QStringLiteral("org.deepai.code"), QStringLiteral("DeepAI Code")},
        {QStringLiteral("CoreSimulator"), QStringLiteral("Xcode Simulator")},
        {QStringLiteral("cursor-compile-cache"), QStringLiteral("Cursor")},
        {QStringLiteral("PassKit"), QStringLiteral("Apple Wallet")},
        {QStringLiteral("com.openai.chat"), QStringLiteral("ChatGPT")},
        {QStringLiteral("com.anthropic.claudefordesktop"), QStringLiteral("Claude")},
    };
    return table;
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
    return aiNamePattern().match(text).hasMatch();
}

CleanPlan parseDryRun(const QString &text)
{
    CleanPlan plan;
    plan.raw = EngineDisplay::stripEscapeCodes(text);

    QString section = kGeneral;
    // Unmeasured rows already added, by section and title, so repeats add nothing.
    QSet<std::pair<QString, QString>> unmeasured;
    for (const QString &rawLine : TextLines::split(plan.raw)) {
        const QString line = TextLines::trimmed(rawLine);
        const char32_t marker = TextLines::firstCodePoint(line);
        if (marker == kSectionMarker) {
            section = TextLines::trimmed(TextLines::afterFirstCodePoint(line));
            continue;
        }
        if (!isItemMarker(marker)) {
            continue;
        }
        // What the engine will leave alone is no row: "skipped (…)", "would skip (whitelist)".
        if (line.contains(QLatin1String("skipped"), Qt::CaseInsensitive) ||
            line.contains(QLatin1String("would skip"), Qt::CaseInsensitive) ||
            informationPattern().match(line).hasMatch()) {
            continue;
        }
        const QString body = TextLines::trimmed(TextLines::afterFirstCodePoint(line));
        QString title = body;
        std::optional<qint64> bytes;
        if (isSectionSummary(body)) {
            title = section;
            const QRegularExpressionMatch suffix =
                sizeSuffixPattern().match(QLatin1Char(' ') + body);
            if (suffix.hasMatch()) {
                bytes = ByteFormatting::parseSizeToken(suffix.captured(0));
            }
        } else if (const QRegularExpressionMatch suffix = sizeSuffix(body); suffix.hasMatch()) {
            title = body.left(suffix.capturedStart());
            bytes = ByteFormatting::parseSizeToken(suffix.captured(0));
        }
        if (title.isEmpty()) {
            continue;
        }

        CleanPlanItem row;
        row.ordinal = static_cast<int>(plan.items.size());
        row.section = section;
        row.title = title;
        row.isAI = isAIName(title);
        if (bytes) {
            row.measured = true;
            row.bytes = *bytes;
            row.sizeText = ByteFormatting::sizeText(*bytes);
        } else {
            const auto key =
                std::make_pair(TextLines::canonicalKey(section), TextLines::canonicalKey(title));
            if (unmeasured.contains(key)) {
                continue;
            }
            unmeasured.insert(key);
            row.measured = false;
            row.bytes = 0;
            row.sizeText = kNotMeasured;
        }
        plan.items.append(row);
    }
    plan.totalBytes = CleanPlan::sumBytes(plan.items);
    return plan;
}

std::optional<CleanPlan> manifest(const QString &text, const QString &raw)
{
    if (!text.startsWith(QLatin1String("# Mole Cleanup Preview")) ||
        !text.contains(QLatin1String("# Summary"))) {
        return std::nullopt;
    }

    // First pass: the first listing of a path wins, also across sections.
    QString section = kGeneral;
    QSet<QString> listed;
    QList<ListedEntry> entries;
    for (const QString &line : TextLines::split(text)) {
        if (line.startsWith(QLatin1String("=== "))) {
            section = trimSectionLine(line);
            continue;
        }
        if (!line.startsWith(QLatin1Char('/'))) {
            continue;
        }
        const qsizetype mark = line.lastIndexOf(QLatin1String("  # "));
        if (mark < 0) {
            continue;
        }
        const QString path = line.left(mark);
        const QString key = TextLines::canonicalKey(path);
        if (listed.contains(key)) {
            continue;
        }
        listed.insert(key);
        const QString annotation = line.mid(mark + 4);
        const QString token = annotation.left(annotation.indexOf(QLatin1Char(',')));
        // An unreadable size still stands for a path the engine removes: keep it, unmeasured.
        entries.append({section, path, ByteFormatting::parseSizeToken(token)});
    }

    // Second pass: drop what a listed folder covers, merge by section and title.
    QList<CleanPlanItem> rows;
    QHash<QString, qsizetype> rowByKey;
    for (const ListedEntry &entry : entries) {
        QString parent = parentPath(entry.path);
        while (parent.size() >= 2 && !listed.contains(TextLines::canonicalKey(parent))) {
            parent = parentPath(parent);
        }
        if (listed.contains(TextLines::canonicalKey(parent))) {
            continue;
        }

        const QString title = name(entry.path);
        const QString key = TextLines::canonicalKey(entry.section + QLatin1Char('|') + title);
        auto found = rowByKey.constFind(key);
        if (found == rowByKey.cend()) {
            CleanPlanItem row;
            row.ordinal = 0;
            row.measured = false;
            row.section = entry.section;
            row.title = title;
            row.bytes = 0;
            row.isAI = isAIName(title);
            row.selected = true;
            found = rowByKey.insert(key, rows.size());
            rows.append(row);
        }
        CleanPlanItem &row = rows[*found];
        row.paths.append(entry.path);
        if (entry.bytes) {
            row.measured = true;
            row.bytes = ByteFormatting::saturatingAdd(row.bytes, *entry.bytes);
        }
        row.sizeText = row.measured ? ByteFormatting::sizeText(row.bytes) : kNotMeasured;
    }
    if (rows.isEmpty()) {
        return std::nullopt;
    }

    for (CleanPlanItem &row : rows) {
        std::sort(row.paths.begin(), row.paths.end(), TextLines::less);
    }
    std::stable_sort(rows.begin(), rows.end(), CleanPlanItem::planOrderLess);

    CleanPlan plan;
    plan.items = rows;
    plan.totalBytes = CleanPlan::sumBytes(rows);
    plan.raw = raw;
    return plan;
}

QString name(const QString &path)
{
    if (path.contains(QLatin1String("/.npm/"))) {
        return path.contains(QLatin1String("/_logs/")) ? QStringLiteral("npm logs")
                                                       : QStringLiteral("npm cache");
    }

    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!parts.isEmpty()) {
        const qsizetype next = parts.indexOf(QStringLiteral(".next"));
        if (next > 0) {
            QString project = parts.at(next - 1);
            if (next >= 2 && project == QLatin1String("src")) {
                project = parts.at(next - 2) + QStringLiteral("/src");
            }
            return project + QStringLiteral(" · Next.js build cache");
        }
        if (parts.last() == QLatin1String("__pycache__")) {
            const QString owner =
                parts.size() >= 2 ? parts.at(parts.size() - 2) : QStringLiteral("Python");
            return owner + QStringLiteral(" · Python bytecode");
        }
    }
    if (path.contains(QLatin1String("/clang/ModuleCache"))) {
        return QStringLiteral("Clang module cache");
    }
    if (parts.isEmpty()) {
        return path;
    }

    static const QRegularExpression updater =
        EngineDisplay::unicodeRegex(QStringLiteral("(?i)(\\.ShipIt|-updater)$"));
    static const std::array<QString, 3> anchors{QStringLiteral("Application Support"),
                                                QStringLiteral("Caches"), QStringLiteral("Logs")};
    for (const QString &anchor : anchors) {
        const qsizetype at = parts.indexOf(anchor);
        if (at < 0 || at + 1 >= parts.size()) {
            continue;
        }
        const QString &folder = parts.at(at + 1);
        QString cleaned = folder;
        cleaned.remove(updater);
        const QString base = friendlyNames().value(cleaned, cleaned);
        if (cleaned != folder) {
            return base + QStringLiteral(" · Updater cache");
        }
        if (anchor == QLatin1String("Logs")) {
            return base + QStringLiteral(" · Logs");
        }
        if (anchor == QLatin1String("Application Support") && at + 2 < parts.size()) {
            return base + QStringLiteral(" · ") + parts.at(at + 2);
        }
        return base + QStringLiteral(" · Cache");
    }
    return parts.last();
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
