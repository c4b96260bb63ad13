#pragma once

#include "platform/AppPaths.h"

#include <QObject>
#include <QString>

class QLocalServer;

namespace kelvo {

// One Kelvo per user session and data folder. The first to start listens on a private local
// socket; a later start with the same data folder only tells it that the user opened Kelvo
// again (as a click on the Dock icon would), and ends. A Kelvo with other data (the demo's
// throw-away home) is a Kelvo of its own.
class AppInstance : public QObject
{
    Q_OBJECT
public:
    // The socket in the user's private runtime folder, named after Kelvo's data folder; tests
    // use their own.
    static QString defaultName(const QString &dataFolder = AppPaths::kelvoFolder());

    explicit AppInstance(QString name = defaultName(), QObject *parent = nullptr);
    ~AppInstance() override;

    // True when this process is now the running Kelvo; false when another one answered and
    // was told to reopen.
    bool claim();
    bool isPrimary() const { return m_server != nullptr; }

signals:
    // Kelvo was opened again while this instance runs.
    void reopenRequested();

private:
    bool tellRunning();
    void accept();

    QString m_name;
    QLocalServer *m_server = nullptr;
};

} // namespace kelvo
