#pragma once

#include <QString>

#include <optional>

namespace kelvo::AppResources {

// The files Kelvo ships with it, in the "resources" folder beside the executable.
QString folder();
// Points the folder elsewhere (tests); an empty text returns it to the default.
void setFolderForTesting(const QString &folder);

// "<folder>/<subdirectory>/<name>.<extension>" when a regular file is there; none otherwise.
std::optional<QString> url(const QString &name, const QString &extension,
                           const QString &subdirectory);

} // namespace kelvo::AppResources
