#pragma once

// A home with installed apps that the stand-in engine lists and removes, and an Apps model
// over it.

#include "core/safety/OperationLogStore.h"
#include "features/apps/AppsViewModel.h"
#include "support/AppFixtures.h"
#include "support/AsyncWait.h"
#include "support/MoSim.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace kelvo::test {

class AppsTestFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *folder : {"Applications", "Library", ".mo-sim", ".Trash"}) {
            QDir(home(QString::fromUtf8(folder))).removeRecursively();
        }
        sim = MoSim::install();
        model = AppsViewModel::create([this](const AppsViewModel::RemovalAlert &alert) {
            alerts << alert;
            if (duringAlert) {
                duringAlert();
            }
            return answer;
        });
        model->setSettleDelay(std::chrono::milliseconds(20));
    }

    static QString home(const QString &relative)
    {
        return testHome() + QLatin1Char('/') + relative;
    }

    // An app bundle in ~/Applications with a cache the engine removes with it and settings it
    // keeps as personal data.
    QJsonObject app(const QString &name, const QString &bundleID = QString())
    {
        const QString id =
            bundleID.isEmpty() ? QStringLiteral("com.example.") + name.toLower() : bundleID;
        const QString path =
            writeAppBundle(home(QStringLiteral("Applications/%1.app").arg(name)), id);
        writeFile(home(QStringLiteral("Library/Caches/%1/cache.db").arg(id)),
                  QByteArray(2000, 'c'));
        writeFile(home(QStringLiteral("Library/Application Support/%1/settings").arg(id)), "s");
        return {{"name", name},
                {"bundle_id", id},
                {"source", "Manual"},
                {"path", path},
                {"size", "1.2 MB"},
                {"files", QJsonArray{path, home(QStringLiteral("Library/Caches/") + id)}},
                {"data", QJsonArray{home(QStringLiteral("Library/Application Support/") + id)}}};
    }

    // The apps the engine lists, and the uninstall command's own switches; the stand-in speaks
    // `dialect`. An empty list: the bundles of the home's Applications as they are.
    void install(const QJsonArray &apps, QJsonObject uninstall = {}, QJsonObject global = {})
    {
        if (!apps.isEmpty()) {
            uninstall.insert("apps", apps);
        }
        global.insert("uninstall", uninstall);
        global.insert("dialect", dialect);
        sim.setScenario(global);
        scenarioApps = apps;
    }
    // Keeps the apps, changes the switches.
    void switches(QJsonObject uninstall, QJsonObject global = {})
    {
        install(scenarioApps, uninstall, global);
    }

    bool load() { return waitForFuture(model->refreshUninstall(), 30000); }

    // Selects the apps by key and waits for the preview to settle.
    bool preview(const QStringList &keys)
    {
        model->setSelected(QSet<QString>(keys.cbegin(), keys.cend()));
        model->selectionChanged();
        return waitUntil([&] { return !model->previewBusy(); }, 30000);
    }

    QString key(const QString &name) const
    {
        return home(QStringLiteral("Applications/%1.app").arg(name));
    }
    bool installed(const QString &name) const { return QFileInfo::exists(key(name)); }

    // The stand-in's runs whose arguments contain the word.
    qsizetype runsWith(const QString &word) const
    {
        qsizetype count = 0;
        for (const QJsonValue &run : sim.log()) {
            count += run.toObject().value("args").toArray().contains(word) ? 1 : 0;
        }
        return count;
    }

    static qsizetype logged(const QString &kind = QStringLiteral("uninstall"))
    {
        qsizetype count = 0;
        for (const HistoryEntry &entry : OperationLogStore::shared().entries()) {
            count += entry.kind == kind ? 1 : 0;
        }
        return count;
    }

    bool remove() { return waitForFuture(model->uninstall(), 30000); }

    MoSim sim;
    QString dialect = QStringLiteral("classic");
    std::shared_ptr<AppsViewModel> model;
    QJsonArray scenarioApps;
    QList<AppsViewModel::RemovalAlert> alerts;
    std::function<void()> duringAlert;
    bool answer = true;
};

} // namespace kelvo::test
