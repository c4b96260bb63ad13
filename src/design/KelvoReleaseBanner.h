#pragma once

#include <QWidget>

namespace kelvo {

class KelvoReleases;

// The update banner under the main window's header: the available release, a download in
// progress or a failure. This build has no release feed, so there is never anything to show
// and the banner stays hidden.
class KelvoReleaseBanner : public QWidget
{
    Q_OBJECT
public:
    explicit KelvoReleaseBanner(KelvoReleases &releases, QWidget *parent = nullptr);

    bool hasContent() const;

private:
    void refresh();

    KelvoReleases &m_releases;
};

} // namespace kelvo
