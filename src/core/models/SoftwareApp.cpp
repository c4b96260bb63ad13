#include "core/models/SoftwareApp.h"

#include "core/models/HashSupport.h"
#include "core/models/JsonReader.h"
#include "core/models/JsonWriter.h"

namespace kelvo {

QString SoftwareApp::id() const
{
    if (path) {
        return *path;
    }
    return uninstall_name ? *uninstall_name : name;
}

QList<SoftwareApp> SoftwareApp::listFromJson(const QByteArray &bytes)
{
    return JsonReader::decodeListDocument<SoftwareApp>(bytes);
}

SoftwareApp SoftwareApp::decode(const JsonReader &json)
{
    SoftwareApp app;
    app.name = json.requiredText(QStringLiteral("name"));
    app.bundle_id = json.text(QStringLiteral("bundle_id"));
    app.source = json.text(QStringLiteral("source"));
    app.uninstall_name = json.text(QStringLiteral("uninstall_name"));
    app.path = json.text(QStringLiteral("path"));
    app.size = json.text(QStringLiteral("size"));
    return app;
}

QJsonObject SoftwareApp::encode() const
{
    return JsonWriter()
        .put(QStringLiteral("name"), name)
        .put(QStringLiteral("bundle_id"), bundle_id)
        .put(QStringLiteral("source"), source)
        .put(QStringLiteral("uninstall_name"), uninstall_name)
        .put(QStringLiteral("path"), path)
        .put(QStringLiteral("size"), size)
        .object();
}

size_t qHash(const SoftwareApp &app, size_t seed)
{
    seed = qHash(app.name, seed);
    seed = hashOptional(app.bundle_id, seed);
    seed = hashOptional(app.source, seed);
    seed = hashOptional(app.uninstall_name, seed);
    seed = hashOptional(app.path, seed);
    return hashOptional(app.size, seed);
}

} // namespace kelvo
