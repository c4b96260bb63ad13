#pragma once

#include "core/models/UpdateSource.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace kelvo {

// One available update of an installed app or package; lives in memory only.
struct AppUpdateItem
{
    QString id;
    QString name;
    QString version; // installed
    QString latest;  // available
    UpdateSource source = UpdateSource::Website;
    std::optional<QUrl> downloadURL;
    std::optional<QString> appPath;
    bool isCask = false;
    bool pinned = false;

    bool operator==(const AppUpdateItem &) const = default;
};

size_t qHash(const AppUpdateItem &item, size_t seed = 0);

} // namespace kelvo
