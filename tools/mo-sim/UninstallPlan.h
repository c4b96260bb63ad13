#pragma once

// What "uninstall" knows of the installed apps and how it words a removal plan, shared by the
// dry run (UninstallCommand.cpp) and the interactive removal (UninstallSession.cpp): Kelvo
// compares their two "Files to be removed:" blocks line for line, so both print them from here.
//
// Apps come from the scenario's "uninstall": {"apps": [...]}; each app is a list entry
// ({"name", "bundle_id", "source", "uninstall_name", "path", "size"}) plus what its removal
// takes: "files" (removed with the app) and "data" (personal data, removed only with
// "--with-data"). An entry whose path lies in the home folder is listed only while its bundle
// is there. Without a scenario list the apps are the *.app bundles of the home folder's
// Applications and of the scenario's "folders" (absolute, or below the home folder): name and
// identifier from "Contents/Info.plist" ("CFBundleName", else the bundle's name;
// "CFBundleIdentifier"), and as leftovers the identifier's Caches, Logs and Saved Application
// State under ~/Library (removed with the app) and its Application Support and Preferences
// (personal data). The engine is given an app's uninstall_name, else its name.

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

// The parts of the current dialect: "Matched N app(s):" with one numbered row per app
// ("1. Foo  4KB  |  Last: 2w ago"; `renamed` lists another app in the first row's place), the
// question it asks before the plan, and the plan block alone.
QString numberedList(const QList<App> &apps, bool renamed = false);
inline constexpr const char *kQuestion = "Proceed with uninstallation? [y/N] ";
QString filesBlock(const QList<App> &apps, bool withData, bool changed = false);
// "9.9MB": the size without a blank, as current releases print it.
QString compactSize(qint64 bytes);

// The files the removal takes, in plan order, and what they hold.
QStringList removedFiles(const QList<App> &apps, bool withData);
qint64 removedBytes(const QList<App> &apps, bool withData);
// The one-key prompt of the current dialect: "➤ Remove 1 app, 9.9MB  Enter confirm, ESC
// cancel: ", with " [Running]" after the size when `running`.
QString currentPrompt(const QList<App> &apps, bool withData, bool running);

} // namespace mosim::uninstall
