#include "platform/LoginItemService.h"

#include <QDir>
#include <QFile>

namespace kelvo {
namespace {

// The entry's "Hidden" key in its "[Desktop Entry]" group: true means the entry was deleted.
bool hiddenEntry(const QByteArray &contents)
{
    bool inEntry = false;
    for (const QByteArray &raw : contents.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (inEntry && equals > 0 && line.left(equals).trimmed() == "Hidden") {
            return line.mid(equals + 1).trimmed() == "true";
        }
    }
    return false;
}

class AutostartLoginItem final : public LoginItemService
{
public:
    Status status() override
    {
        QFile entry(autostartEntryPath());
        if (!entry.open(QIODevice::ReadOnly)) {
            return Status::NotRegistered;
        }
        return hiddenEntry(entry.read(1 << 20)) ? Status::NotRegistered : Status::Enabled;
    }
};

LoginItemService *&replacement()
{
    static LoginItemService *service = nullptr;
    return service;
}

} // namespace

LoginItemService &LoginItemService::mainApp()
{
    static AutostartLoginItem autostart;
    LoginItemService *service = replacement();
    return service ? *service : autostart;
}

void LoginItemService::setMainAppForTesting(LoginItemService *service)
{
    replacement() = service;
}

QString LoginItemService::autostartEntryPath()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The desktop entry rules ignore a relative folder.
    if (config.isEmpty() || !QDir::isAbsolutePath(config)) {
        config = QDir::homePath() + QStringLiteral("/.config");
    }
    return config + QStringLiteral("/autostart/app.kelvo.mac.desktop");
}

} // namespace kelvo
