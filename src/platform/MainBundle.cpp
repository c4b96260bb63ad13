/*
 * Reports the app's identity from build-time values, or from a test's replacement; path() and
 * infoValue() both go through current(), so a replacement reaches them as well.
 */
#include "platform/MainBundle.h"

namespace kelvo::MainBundle {
namespace {

std::optional<Bundle> &replacement()
{
    static std::optional<Bundle> bundle;
    return bundle;
}

} // namespace

Bundle current()
{
    if (replacement()) {
        return *replacement();
    }
    Bundle bundle;
    bundle.info.insert(QStringLiteral("CFBundleIdentifier"), QStringLiteral("app.kelvo.mac"));
#ifdef KELVO_VERSION
    // Without the build macro the key is left out, and infoValue() then gives an invalid QVariant.
    bundle.info.insert(QStringLiteral("CFBundleShortVersionString"), QStringLiteral(KELVO_VERSION));
#endif
#ifdef KELVO_BUILD
    bundle.info.insert(QStringLiteral("CFBundleVersion"), QStringLiteral(KELVO_BUILD));
#endif
    return bundle;
}

std::optional<QString> path()
{
    return current().path;
}

QVariant infoValue(const QString &key)
{
    return current().info.value(key);
}

void setForTesting(std::optional<Bundle> bundle)
{
    replacement() = std::move(bundle);
}

} // namespace kelvo::MainBundle
