#pragma once

#include <QDialog>

namespace kelvo {

// The what's-new sheet. This build has no release notes to show, so it says so.
class WhatsNewSheet : public QDialog
{
    Q_OBJECT
public:
    explicit WhatsNewSheet(QWidget *parent = nullptr);
};

} // namespace kelvo
