/*
 * Shows the catalogue rows of one category as switches and keeps them in step with the controller
 * in both directions. A toggle by the user goes to setChosen, and the controller's changed signal
 * leads back to refresh, which reads the whole selection again. The selection itself lives in the
 * controller; the sheet keeps just the switches and finds the key of each in its object name.
 */
#include "features/quiet/QuietOptionsSheet.h"

#include "core/services/QuietAICatalog.h"
#include "design/KelvoSwitch.h"
#include "design/SheetControls.h"
#include "design/Symbols.h"
#include "design/TextStyle.h"
#include "features/quiet/QuietCategoryCard.h"
#include "features/quiet/QuietController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo {

QString QuietOptionsSheet::explanation(QuietCategory category)
{
    return category.profile() ? QStringLiteral("These options generate a removable profile. "
                                               "macOS may ignore unsupported or managed-only "
                                               "restrictions.")
                              : QStringLiteral("Review changes on the main screen before "
                                               "applying. Kelvo saves your previous values for "
                                               "Restore.");
}

QuietOptionsSheet::QuietOptionsSheet(QuietController &controller, QuietCategory category,
                                     QWidget *parent)
    : QDialog(parent), m_controller(controller), m_category(category)
{
    setObjectName(QStringLiteral("quiet-options"));
    setWindowTitle(category.rawValue());
    // The interface font for whatever in the sheet sets none of its own.
    setFont(TextStyle::body());
    setModal(true);
    setFixedWidth(kWidth);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(17);

    const QFont titleFont = TextStyle::title2(QFont::Bold);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    auto *icon = new QLabel;
    // The symbol is as tall as a line of the title font, so the two stay matched if the font
    // changes.
    const int iconSize = QFontMetrics(titleFont).height();
    icon->setPixmap(
        Symbols::icon(QuietCategoryCard::icon(category), palette().color(QPalette::WindowText))
            .pixmap(iconSize, iconSize));
    heading->addWidget(icon);
    auto *title = new QLabel;
    title->setObjectName(QStringLiteral("quiet-options-title"));
    title->setTextFormat(Qt::PlainText);
    title->setText(category.rawValue());
    title->setFont(titleFont);
    heading->addWidget(title);
    heading->addStretch(1);
    column->addLayout(heading);

    auto *text = new QLabel;
    text->setObjectName(QStringLiteral("quiet-options-explanation"));
    text->setTextFormat(Qt::PlainText);
    text->setText(explanation(category));
    text->setFont(TextStyle::body());
    text->setWordWrap(true);
    // The sheet's width less its two side margins of 28, so 460 - 56 = 404. The switches below use
    // the same figure, and a change to the margins must be carried to both.
    text->setFixedWidth(kWidth - 56);
    SheetControls::useSecondaryText(text);
    column->addWidget(text);

    for (const QuietTweak &tweak : QuietAICatalog::tweaks()) {
        if (tweak.category != category) {
            continue;
        }
        auto *toggle = new KelvoSwitch(tweak.title);
        // refresh() cuts this prefix off again to get the key, so the two literals must stay the
        // same.
        toggle->setObjectName(QStringLiteral("quiet-option-") + tweak.key);
        toggle->setFixedWidth(kWidth - 56);
        // The key is captured by value because the loop's reference is gone by the time the user
        // toggles the switch.
        connect(toggle, &QAbstractButton::toggled, this,
                [this, key = tweak.key](bool on) { m_controller.setChosen(key, on); });
        m_switches << toggle;
        column->addWidget(toggle);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton *done = SheetControls::defaultButton(QStringLiteral("Done"));
    done->setObjectName(QStringLiteral("quiet-options-done"));
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(done);
    column->addLayout(buttons);

    connect(&m_controller, &QuietController::changed, this, &QuietOptionsSheet::refresh);
    // Without this first call the switches would not show the current selection until changed was
    // next emitted.
    refresh();
}

void QuietOptionsSheet::refresh()
{
    const QSet<QString> &selected = m_controller.selected();
    for (KelvoSwitch *toggle : std::as_const(m_switches)) {
        // The prefix has 13 characters, so "quiet-option-abc" gives the key "abc".
        const QString key = toggle->objectName().mid(QStringLiteral("quiet-option-").size());
        // Without the blocker, setChecked would emit toggled and send setChosen an edit the user
        // did not make, in the middle of showing the controller's own state.
        const QSignalBlocker quiet(toggle);
        toggle->setChecked(selected.contains(key));
    }
}

} // namespace kelvo
