/*
 * Turns an app's bundle identifier into five fixed paths in the home Library and keeps those that
 * exist. The identifier is vetted before it is joined to any path.
 */
#include "core/services/AppLeftoverScanner.h"

#include "platform/AppPaths.h"

#include <QFileInfo>

namespace kelvo::AppLeftoverScanner {
namespace {

// The text must serve as a single path component: with ".." the first candidate, "Application
// Support/..", would be the Library itself, and "a/b" would reach one folder deeper.
bool plainIdentifier(const QString &id)
{
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String("..")) {
        return false;
    }
    // Line and paragraph separators have Unicode categories of their own, so the control category
    // alone would let them through.
    for (const QChar c : id) {
        if (c == QLatin1Char('/') || c.category() == QChar::Other_Control ||
            c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph) {
            return false;
        }
    }
    return true;
}

} // namespace

QStringList leftovers(const SoftwareApp &app)
{
    if (!app.bundle_id || !plainIdentifier(*app.bundle_id)) {
        return {};
    }
    const QString &id = *app.bundle_id;
    const QString library = AppPaths::home() + QStringLiteral("/Library/");
    const QString candidates[] = {
        library + QStringLiteral("Application Support/") + id,
        library + QStringLiteral("Caches/") + id,
        library + QStringLiteral("Preferences/") + id + QStringLiteral(".plist"),
        library + QStringLiteral("Logs/") + id,
        library + QStringLiteral("Saved Application State/") + id + QStringLiteral(".savedState"),
    };
    QStringList found;
    for (const QString &path : candidates) {
        // A link counts as what it points to; a dangling one as nothing.
        if (QFileInfo::exists(path)) {
            found << path;
        }
    }
    return found;
}

} // namespace kelvo::AppLeftoverScanner
