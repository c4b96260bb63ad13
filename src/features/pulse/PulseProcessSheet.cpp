/*
 * Shows one process in a modal dialog and lets the user ask for it to quit. The sheet sends no
 * signal to the process itself: it emits `quitRequested` with its own copy and closes, leaving the
 * action to the listener.
 */
#include "features/pulse/PulseProcessSheet.h"

#include "design/SheetControls.h"
#include "design/TextStyle.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace kelvo {
namespace {

QLabel *plain(const QString &text, const QFont &font, const char *name)
{
    auto *label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    // Names and commands come from other programs; without this, QLabel could take tags in them
    // for rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

} // namespace

// Copies the process, so the sheet and its request keep to the one that was tapped while the table
// moves on. The caller decides `canQuit`.
PulseProcessSheet::PulseProcessSheet(const ProcessBlock &process, bool canQuit, QWidget *parent)
    : QDialog(parent), m_process(process)
{
    setObjectName(QStringLiteral("pulse-process-sheet"));
    const QString name = process.name.value_or(QStringLiteral("Process"));
    setWindowTitle(name);
    setModal(true);
    setFixedWidth(kWidth);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    column->addWidget(plain(name, TextStyle::title2(QFont::Bold), "pulse-sheet-name"));
    column->addWidget(plain(QStringLiteral("PID ") + QString::number(process.pid),
                            TextStyle::body(), "pulse-sheet-pid"));
    QLabel *command =
        plain(process.command.value_or(QString()), TextStyle::body(), "pulse-sheet-command");
    // The sheet's width is fixed, so a long command has to grow downwards.
    command->setWordWrap(true);
    command->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(command);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    m_quit = SheetControls::button(QStringLiteral("Quit (SIGTERM)"));
    m_quit->setObjectName(QStringLiteral("pulse-sheet-quit"));
    m_quit->setEnabled(canQuit);
    m_close = SheetControls::defaultButton(QStringLiteral("Close"));
    m_close->setObjectName(QStringLiteral("pulse-sheet-close"));
    buttons->addWidget(m_quit);
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    column->addLayout(buttons);

    connect(m_quit, &QPushButton::clicked, this, [this] {
        // Emitted before `accept`, so a directly connected listener runs while the sheet is still
        // open.
        emit quitRequested(m_process);
        accept();
    });
    // Ends with the Rejected result, as Escape does, while Quit ends with Accepted.
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

} // namespace kelvo
