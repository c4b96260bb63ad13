#pragma once

#include "platform/FileSystem.h"
#include "platform/LoginItemService.h"

namespace kelvo {

// A login item as the freedesktop autostart rules keep it: the entry "app.kelvo.mac.desktop"
// in $XDG_CONFIG_HOME/autostart (~/.config/autostart when unset or relative). Present and not
// hidden means enabled, anything else not registered.
class AutostartLoginItem final : public LoginItemService
{
public:
    explicit AutostartLoginItem(QString executable, FileSystem &fileSystem = FileSystem::system());

    Status status() override;
    // Writes the entry atomically, its Exec line starting exactly `executable`.
    void registerItem() override;
    void unregisterItem() override;

    static QString entryPath();
    // The entry's text: Type=Application, Name=Kelvo and the quoted executable.
    static QByteArray entry(const QString &executable);
    // One argument quoted for an Exec line: in double quotes with '"', '`', '$' and '\'
    // escaped, '%' doubled, then the string escapes of the entry format applied.
    static QString quotedArgument(const QString &argument);

private:
    QString m_executable;
    FileSystem &m_fileSystem;
};

} // namespace kelvo
