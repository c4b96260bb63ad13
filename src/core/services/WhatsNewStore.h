#pragma once

#include <QObject>
#include <QString>

namespace kelvo {

// Whether the main window shows the what's-new sheet (the logo menu raises it, closing the
// sheet lowers it), and the settings key under which the sheet marks this version as seen.
class WhatsNewStore : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kKeyPrefix = "kelvo.whatsnew.seen.";

    static WhatsNewStore &shared();

    // The key is fixed now, from the running version ("Development" without one).
    explicit WhatsNewStore(QObject *parent = nullptr);

    bool shouldShow() const { return m_shouldShow; }
    void setShouldShow(bool show);

    // Only written: nothing reads the mark back.
    const QString &key() const { return m_key; }

signals:
    void changed();

private:
    bool m_shouldShow = false;
    QString m_key;
};

} // namespace kelvo
