#pragma once

#include <QDialog>

namespace kelvo {

class WhatsNewStore;

// The highlights of the running version. "Continue" (also Return) marks the version as seen
// and closes the sheet.
class WhatsNewSheet : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kWidth = 420;
    static constexpr int kHeight = 280;

    explicit WhatsNewSheet(QWidget *parent = nullptr);
    WhatsNewSheet(WhatsNewStore &store, QWidget *parent = nullptr);

private:
    void proceed();

    WhatsNewStore &m_store;
};

} // namespace kelvo
