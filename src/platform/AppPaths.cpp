/*
 * Asks Qt for the base folders on every call and caches nothing; an empty base stays empty instead
 * of becoming "/Kelvo".
 */
#include "platform/AppPaths.h"

#include <QDir>
#include <QStandardPaths>

namespace kelvo::AppPaths {

QString applicationSupport()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString kelvoFolder()
{
    const QString base = applicationSupport();
    return base.isEmpty() ? QString() : base + QStringLiteral("/Kelvo");
}

QString home()
{
    return QDir::homePath();
}

} // namespace kelvo::AppPaths
