#include "design/KelvoReleaseBanner.h"

#include "core/services/KelvoReleases.h"

namespace kelvo {

KelvoReleaseBanner::KelvoReleaseBanner(KelvoReleases &releases, QWidget *parent)
    : QWidget(parent), m_releases(releases)
{
    setObjectName(QStringLiteral("release-banner"));
    connect(&m_releases, &KelvoReleases::changed, this, &KelvoReleaseBanner::refresh);
    refresh();
}

bool KelvoReleaseBanner::hasContent() const
{
    // Only a staged download could be shown; without a feed none is ever staged.
    return m_releases.stage().has_value();
}

void KelvoReleaseBanner::refresh()
{
    setVisible(hasContent());
}

} // namespace kelvo
