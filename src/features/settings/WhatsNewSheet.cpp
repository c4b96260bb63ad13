#include "features/settings/WhatsNewSheet.h"

#include "design/TextStyle.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo {

WhatsNewSheet::WhatsNewSheet(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("whats-new-sheet"));
    setWindowTitle(QStringLiteral("What’s New"));
    // The interface font for whatever in the sheet sets none of its own.
    setFont(TextStyle::body());
    setModal(true);
    setFixedSize(420, 240);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    auto *title = new QLabel(QStringLiteral("What’s New"), this);
    title->setFont(TextStyle::largeTitle(QFont::Bold));
    auto *text = new QLabel(QStringLiteral("What’s New isn’t available yet."), this);
    text->setObjectName(QStringLiteral("whats-new-message"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setFont(TextStyle::body());
    QPalette secondary = text->palette();
    QColor ink = secondary.color(QPalette::WindowText);
    ink.setAlphaF(0.55f);
    secondary.setColor(QPalette::WindowText, ink);
    text->setPalette(secondary);
    column->addWidget(title);
    column->addWidget(text);
    column->addStretch(1);

    // Styled like the About sheet's default button.
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("whats-new-close"));
    close->setDefault(true);
    close->setFont(TextStyle::body());
    close->setStyleSheet(QStringLiteral(
        "QPushButton { background: #007AFF; color: white; border: none; border-radius: 6px;"
        " padding: 4px 18px; }"
        "QPushButton:pressed { background: #0062CC; }"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    column->addWidget(close, 0, Qt::AlignLeft);
}

} // namespace kelvo
