/*
 * Lays out a modal sheet with a title, three highlight lines and a button, and records that the
 * user has gone past it. The constructor wires the button to proceed(), the one place here where
 * the saved setting and the store's flag change. The store is held by reference, so it has to
 * outlive the sheet.
 */
#include "features/settings/WhatsNewSheet.h"

#include "core/cli/EngineDisplay.h"
#include "core/services/WhatsNewStore.h"
#include "design/SheetControls.h"
#include "design/TextStyle.h"

#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace kelvo {

WhatsNewSheet::WhatsNewSheet(QWidget *parent) : WhatsNewSheet(WhatsNewStore::shared(), parent)
{
}

WhatsNewSheet::WhatsNewSheet(WhatsNewStore &store, QWidget *parent)
    : QDialog(parent), m_store(store)
{
    setObjectName(QStringLiteral("whats-new-sheet"));
    setWindowTitle(QStringLiteral("What’s New"));
    // The interface font for whatever in the sheet sets none of its own.
    setFont(TextStyle::body());
    setModal(true);
    setFixedSize(kWidth, kHeight);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    auto *title =
        new QLabel(QStringLiteral("What’s New in Kelvo ") + EngineDisplay::appVersion(), this);
    title->setObjectName(QStringLiteral("whats-new-title"));
    // Under the default auto format, text that looks like HTML would be parsed as rich text.
    title->setTextFormat(Qt::PlainText);
    title->setFont(TextStyle::title2(QFont::Bold));
    column->addWidget(title);
    for (const char *line : {"• Grouped app sizes and file paths in Sweep",
                             "• Quick actions and a detailed Doctor report",
                             "• Weather landscapes and live Pulse charts"}) {
        auto *bullet = new QLabel(tr(line), this);
        bullet->setObjectName(QStringLiteral("whats-new-line"));
        bullet->setTextFormat(Qt::PlainText);
        bullet->setFont(TextStyle::body());
        column->addWidget(bullet);
    }
    // Takes up the spare height of the fixed-size sheet, so the button stays at the bottom.
    column->addStretch(1);

    QPushButton *proceed = SheetControls::defaultButton(QStringLiteral("Continue"), this);
    proceed->setObjectName(QStringLiteral("whats-new-continue"));
    connect(proceed, &QPushButton::clicked, this, &WhatsNewSheet::proceed);
    column->addWidget(proceed, 0, Qt::AlignLeft);
}

// Writes the setting and clears the flag before accept(), so code that reacts to the dialog
// closing finds both updated. Escape goes through reject() and leaves both alone.
void WhatsNewSheet::proceed()
{
    QSettings().setValue(m_store.key(), true);
    m_store.setShouldShow(false);
    accept();
}

} // namespace kelvo
