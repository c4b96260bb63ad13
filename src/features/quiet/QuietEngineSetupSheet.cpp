/*
 * Stacks the engine card over a Close button in a modal dialog of fixed width, all set up once in
 * the constructor.
 */
#include "features/quiet/QuietEngineSetupSheet.h"

#include "design/EmptyEngineCard.h"
#include "design/SheetControls.h"
#include "design/TextStyle.h"
#include "platform/Workspace.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo {

QuietEngineSetupSheet::QuietEngineSetupSheet(AppState &state, QWidget *parent)
    : QDialog(parent), m_card(new EmptyEngineCard(kMessage, state, Workspace::shared()))
{
    setObjectName(QStringLiteral("quiet-engine-setup"));
    setWindowTitle(QStringLiteral("Kelvo maintenance"));
    // The interface font for whatever in the sheet sets none of its own.
    setFont(TextStyle::body());
    setModal(true);
    setFixedWidth(kWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    // The card was created without a parent, so adding it to this layout is what makes the sheet
    // its owner.
    column->addWidget(m_card);
    QPushButton *close = SheetControls::defaultButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("quiet-engine-setup-close"));
    // Close rejects, as Escape does in a QDialog, so both ways out give the same result.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    column->addWidget(close, 0, Qt::AlignHCenter);
}

} // namespace kelvo
