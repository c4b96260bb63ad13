#include "features/settings/WhatsNewSheet.h"

#include "design/Fonts.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo {

WhatsNewSheet::WhatsNewSheet(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("whats-new-sheet"));
    setWindowTitle(QStringLiteral("What’s New"));
    setFixedSize(420, 240);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("What’s New"), this);
    title->setFont(Fonts::system(22, QFont::Bold));
    auto *text = new QLabel(QStringLiteral("What’s New isn’t available yet."), this);
    text->setObjectName(QStringLiteral("whats-new-message"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    column->addWidget(title);
    column->addWidget(text);
    column->addStretch(1);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::AcceptRole);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    column->addWidget(buttons);
}

} // namespace kelvo
