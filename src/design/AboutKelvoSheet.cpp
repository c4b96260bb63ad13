/*
 * Builds a fixed-size dialog of plain labels and a Close button, and ties its appearance to a flag
 * in the app state. presentWhileRequested() needs one call per window; from then on each
 * requestsChanged signal opens a sheet if the flag is up and the window has none. Closing lowers
 * the flag, so it can be raised again. The texts are taken at construction and do not change while
 * the sheet is open.
 */
#include "design/AboutKelvoSheet.h"

#include "core/cli/EngineDisplay.h"
#include "design/TextStyle.h"
#include "state/AppState.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo {

namespace {

QLabel *label(const QString &text, const QFont &font, bool secondary, const char *name)
{
    // Has no parent yet; adding it to the dialog's layout hands over ownership.
    auto *l = new QLabel;
    // Keeps Qt from guessing that a text is rich text and reading markup in it.
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setFont(font);
    l->setWordWrap(true);
    l->setObjectName(QLatin1String(name));
    if (secondary) {
        // The system's secondary label colour: the text colour at half strength.
        QPalette pal = l->palette();
        QColor c = pal.color(QPalette::WindowText);
        c.setAlphaF(0.55);
        pal.setColor(QPalette::WindowText, c);
        l->setPalette(pal);
    }
    return l;
}

} // namespace

AboutKelvoSheet::AboutKelvoSheet(QWidget *parent) : AboutKelvoSheet(AppState::shared(), parent)
{
}

AboutKelvoSheet::AboutKelvoSheet(AppState &state, QWidget *parent) : QDialog(parent), m_state(state)
{
    setWindowTitle(QStringLiteral("About Kelvo"));
    // The interface font for whatever in the sheet sets none of its own.
    setFont(TextStyle::body());
    setModal(true);
    setFixedSize(kWidth, kHeight);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(14);
    stack->addWidget(label(QStringLiteral("Kelvo ") + EngineDisplay::appVersion(),
                           TextStyle::largeTitle(QFont::Bold), false, "aboutTitle"));
    stack->addWidget(label(QStringLiteral("Privacy-first Mac companion for clean-up, live status, "
                                          "disk mapping, app uninstall/updates, and Quiet Apple "
                                          "Intelligence controls. No Kelvo telemetry."),
                           TextStyle::body(), true, "aboutDescription"));
    if (state.moleVersion())
        stack->addWidget(label(QStringLiteral("Engine: ") + *state.moleVersion(),
                               TextStyle::caption(), true, "aboutEngine"));
    // Takes up the spare height, so Close stays at the bottom with or without the engine line.
    stack->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("aboutClose"));
    close->setDefault(true);
    close->setAutoDefault(true);
    close->setFont(TextStyle::body());
    close->setCursor(Qt::ArrowCursor);
    // The platform's default button: the system accent with light text.
    close->setStyleSheet(QStringLiteral(
        "QPushButton { background: #007AFF; color: white; border: none; border-radius: 6px;"
        " padding: 4px 18px; }"
        "QPushButton:pressed { background: #0062CC; }"));
    // accept() emits finished, as does the reject() behind Escape, so both ways out lower the
    // flag.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    stack->addWidget(close, 0, Qt::AlignLeft);
}

void AboutKelvoSheet::presentWhileRequested(AppState &state, QWidget *window)
{
    // The lambda keeps a guarded pointer, which turns null if the window is destroyed.
    QPointer<QWidget> host(window);
    QObject::connect(&state, &AppState::requestsChanged, window, [&state, host] {
        if (!state.showAbout() || !host || host->findChild<AboutKelvoSheet *>())
            return;
        auto *sheet = new AboutKelvoSheet(state, host);
        // Without deletion the closed sheet would stay a child of the window, and the findChild
        // test above would block the next one.
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(sheet, &QDialog::finished, &state,
                         [&state] { state.setShowAbout(false); });
        // open() returns at once, so the signal handler is not held up while the sheet shows.
        sheet->open();
    });
}

} // namespace kelvo
