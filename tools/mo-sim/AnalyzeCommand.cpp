// "analyze --json [path]": a real, read-only walk of the folder (the home folder without a path),
// one entry per item at its top level with its whole size in bytes, largest first.
// Scenario keys under "analyze": "document" (a JSON object printed instead of the walk),
// "documents" (one such object per path argument, or under "overview" for none, so a folder
// that does not exist here can be analysed), "partial" and "insight" (lists of paths whose
// entries of the real walk get scan_status "partial" or insight true).

#include "Sim.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>

#include <algorithm>

namespace {

// Bytes of a file, or of everything below a folder; links are never followed and count nothing.
qint64 sizeOf(const QFileInfo &info)
{
    if (info.isSymLink()) {
        return 0;
    }
    if (!info.isDir()) {
        return info.size();
    }
    qint64 total = 0;
    QDirIterator it(info.absoluteFilePath(),
                    QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo child = it.fileInfo();
        if (!child.isSymLink() && child.isFile()) {
            total += child.size();
        }
    }
    return total;
}

int analyze(mosim::Context &ctx)
{
    if (ctx.args.value(1) != QStringLiteral("--json") || ctx.args.size() > 3) {
        ctx.err(QStringLiteral("usage: mo analyze --json [path]\n"));
        return 2;
    }
    const bool overview = ctx.args.size() < 3;
    const QJsonValue document = ctx.option(QStringLiteral("document"));
    if (document.isObject()) {
        ctx.json(document.toObject());
        return 0;
    }
    const QJsonValue forPath = ctx.option(QStringLiteral("documents"))
                                   .toObject()
                                   .value(overview ? QStringLiteral("overview") : ctx.args.at(2));
    if (forPath.isObject()) {
        ctx.json(forPath.toObject());
        return 0;
    }
    const QJsonArray partial = ctx.option(QStringLiteral("partial")).toArray();
    const QJsonArray insight = ctx.option(QStringLiteral("insight")).toArray();

    const QString path = overview ? ctx.home : ctx.args.at(2);
    const QFileInfo root(path);
    if (!root.isDir()) {
        ctx.err(QStringLiteral("analyze: not a folder: %1\n").arg(path));
        return 1;
    }

    struct Item
    {
        QFileInfo info;
        qint64 size;
    };
    QList<Item> items;
    const QFileInfoList children = QDir(path).entryInfoList(
        QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &child : children) {
        items.append({child, sizeOf(child)});
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const Item &a, const Item &b) { return a.size > b.size; });

    QJsonArray entries;
    qint64 total = 0;
    for (const Item &item : items) {
        total += item.size;
        const QString itemPath = item.info.absoluteFilePath();
        QJsonObject entry{{QStringLiteral("name"), item.info.fileName()},
                          {QStringLiteral("path"), itemPath},
                          {QStringLiteral("size"), item.size},
                          {QStringLiteral("is_dir"), item.info.isDir() && !item.info.isSymLink()}};
        if (partial.contains(itemPath)) {
            entry.insert(QStringLiteral("scan_status"), QStringLiteral("partial"));
        }
        if (insight.contains(itemPath)) {
            entry.insert(QStringLiteral("insight"), true);
        }
        entries.append(entry);
    }
    const QJsonObject payload{{QStringLiteral("scan_status"), QStringLiteral("complete")},
                              {QStringLiteral("path"), root.absoluteFilePath()},
                              {QStringLiteral("overview"), overview},
                              {QStringLiteral("entries"), entries},
                              {QStringLiteral("total_size"), total}};
    ctx.json(payload);
    return 0;
}

} // namespace

MOSIM_COMMAND("analyze", analyze);
