#pragma once

#include "platform/PropertyList.h"

#include <QString>
#include <QVariantMap>

namespace kelvo::test {

// Writes the dictionary as a property list file, creating folders on the way.
void writePlist(const QString &path, const QVariantMap &dictionary,
                PropertyList::Format format = PropertyList::Format::Xml);

// Lays out an app bundle as on a Mac: "Contents/Info.plist" with the identifier (none: no
// identifier key) and an executable under "Contents/MacOS". Returns the bundle path.
QString writeAppBundle(const QString &bundlePath, const QString &identifier);

// A launchd job's property list with this label and program.
QVariantMap launchJob(const QString &label, const QString &program = QStringLiteral("/bin/true"));

} // namespace kelvo::test
