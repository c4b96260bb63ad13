#pragma once

#include "core/services/QuietCategory.h"

#include <QDialog>
#include <QList>

namespace kelvo {

class KelvoSwitch;
class QuietController;

// The options of one category: what they do, one switch per catalogue row, and Done (also
// Return). The switches edit the controller's selection at once; nothing reaches the system
// until Apply. 460 wide.
class QuietOptionsSheet : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kWidth = 460;

    QuietOptionsSheet(QuietController &controller, QuietCategory category,
                      QWidget *parent = nullptr);

    QuietCategory category() const { return m_category; }
    static QString explanation(QuietCategory category);
    const QList<KelvoSwitch *> &switches() const { return m_switches; }

private:
    void refresh();

    QuietController &m_controller;
    QuietCategory m_category;
    QList<KelvoSwitch *> m_switches;
};

} // namespace kelvo
