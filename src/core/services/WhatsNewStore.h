#pragma once

#include <QObject>

namespace kelvo {

// Whether the main window shows the what's-new sheet; the logo menu raises it, closing the
// sheet lowers it.
class WhatsNewStore : public QObject
{
    Q_OBJECT
public:
    static WhatsNewStore &shared();

    explicit WhatsNewStore(QObject *parent = nullptr) : QObject(parent) {}

    bool shouldShow() const { return m_shouldShow; }
    void setShouldShow(bool show);

signals:
    void changed();

private:
    bool m_shouldShow = false;
};

} // namespace kelvo
