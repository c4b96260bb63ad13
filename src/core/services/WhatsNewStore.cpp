/*
 * Holds the sheet's flag for the whole process and signals only when it really flips; the shared
 * instance is never deleted, so no static destruction order matters.
 */
#include "core/services/WhatsNewStore.h"

#include "core/cli/EngineDisplay.h"

namespace kelvo {

WhatsNewStore &WhatsNewStore::shared()
{
    static WhatsNewStore *instance = new WhatsNewStore;
    return *instance;
}

WhatsNewStore::WhatsNewStore(QObject *parent)
    : QObject(parent), m_key(QLatin1String(kKeyPrefix) + EngineDisplay::appVersion())
{
}

void WhatsNewStore::setShouldShow(bool show)
{
    if (show == m_shouldShow) {
        return;
    }
    m_shouldShow = show;
    emit changed();
}

} // namespace kelvo
