#include "core/services/WhatsNewStore.h"

namespace kelvo {

WhatsNewStore &WhatsNewStore::shared()
{
    static WhatsNewStore *instance = new WhatsNewStore;
    return *instance;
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
