/*
 * Picks an app's list key, decodes the engine's app list and hashes an app.
 */
#include "core/models/SoftwareApp.h"

#include "core/models/HashSupport.h"
#include "core/models/JsonReader.h"

namespace kelvo {

QString SoftwareApp::id() const
{
    // Only an absent path falls through; one that is present but empty is still returned.
    if (path) {
        return *path;
    }
    return uninstall_name ? *uninstall_name : name;
}

QList<SoftwareApp> SoftwareApp::listFromJson(const QByteArray &bytes)
{
    return JsonReader::decodeListDocument<SoftwareApp>(bytes);
}

size_t qHash(const SoftwareApp &app, size_t seed)
{
    return hashFields(app, seed);
}

} // namespace kelvo
