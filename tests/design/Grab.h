#pragma once

#include "support/TestEnvironment.h"

#include <QDir>
#include <QImage>
#include <QWidget>

namespace kelvo::test {

// Where screen grabs go: $KELVO_GRAB_DIR when set (to look at them), else the test home.
inline QString grabPath(const QString &name)
{
    QString dir = qEnvironmentVariable("KELVO_GRAB_DIR");
    if (dir.isEmpty())
        dir = testHome() + QStringLiteral("/grabs");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name + QStringLiteral(".png");
}

inline bool saveGrab(const QImage &image, const QString &name)
{
    return image.save(grabPath(name));
}

inline bool saveGrab(QWidget &widget, const QString &name)
{
    return widget.grab().save(grabPath(name));
}

} // namespace kelvo::test
