#pragma once

// What "uninstall" knows of the installed apps and how it words a removal plan, shared by the
// dry run (UninstallCommand.cpp) and the interactive removal (UninstallSession.cpp): Kelvo
// compares their two "Files to be removed:" blocks line for line, so both print them from here.
//
// Apps come from the scenario's "uninstall": {"apps": [...]}; each app is a list entry
// ({"name", "bundle_id", "source", "uninstall_name", "path", "size"}) plus what its removal
// takes: "files" (removed with the app) and "data" (personal data, removed only with
// "--with-data"). Without a scenario list the apps are the home folder's Applications/*.app.
// The engine is given an app's uninstall_name, else its name.

#include "Sim.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace mosim::uninstall {

struct App
{
    QJsonObject entry; // as "--list" prints it
    QStringList files;
    QStringList data;

    QString name() const;
    QString engineName() const;
    QString path() const;
};

// "812 B", "1.5 KB", "2.0 MB": decimal units, one decimal.
QString sizeText(qint64 bytes);
// A file's size, or the files below a folder; links count nothing.
qint64 bytesUnder(const QString &path);

QList<App> installedApps(const Context &ctx);
// The apps the names stand for, in the names' order; nothing (and a message) when one name
// matches no app.
std::optional<QList<App>> matchApps(const Context &ctx, const QStringList &names);

// The matched apps, then the "Files to be removed:" block and the personal data that stays.
// `changed` adds one file the dry run did not list (something that appeared since).
QString planText(const QList<App> &apps, bool withData, bool changed = false);

} // namespace mosim::uninstall
