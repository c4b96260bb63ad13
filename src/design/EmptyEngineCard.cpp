/*
 * Shows the setup card for the engine: a command to copy, a button that looks for the installation
 * and a link to other ways of installing. The app state does the lookup and reports back by
 * signals, which lead to refresh(). That method decides from m_checked, m_checking and the
 * engine's availability whether the failure text is shown. The outer widget has no layout of its
 * own, so placeCard() centres the card by hand and has to run after each change of size or of
 * visible text.
 */
#include "design/EmptyEngineCard.h"

#include "design/BorderedButton.h"
#include "design/KelvoGlassCard.h"
#include "design/PrimaryKelvoButton.h"
#include "design/Shapes.h"
#include "design/TextStyle.h"
#include "design/ThemedLabel.h"
#include "design/WarningAlert.h"
#include "platform/Workspace.h"
#include "state/AppState.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

namespace kelvo {

namespace {

// The command row's tray: black at 0.12 in a rounded rectangle of radius 10.
class CommandTray : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(Shapes::continuousRoundedRect(QRectF(rect()), 10),
                   Shapes::withOpacity(Qt::black, 0.12));
    }
};

// Returns false when there is no clipboard or the text does not read back unchanged.
bool systemPasteboard(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    // Emptied first, so that the same text left from an earlier copy does not pass for a
    // successful one in the comparison below.
    clipboard->clear();
    clipboard->setText(text);
    // The clipboard gives no answer of its own: it took the text when it reads back the same.
    return clipboard->text() == text;
}

} // namespace

EmptyEngineCard::EmptyEngineCard(const QString &message, QWidget *parent)
    : EmptyEngineCard(message, AppState::shared(), Workspace::shared(), parent)
{
}

// The state and the workspace are used by reference and not owned, so both must outlive the card.
EmptyEngineCard::EmptyEngineCard(const QString &message, AppState &state, Workspace &workspace,
                                 QWidget *parent)
    : QWidget(parent), m_state(state), m_workspace(workspace), m_pasteboard(&systemPasteboard)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_card = new KelvoGlassCard(24, this);
    auto *content = new QWidget;
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(15);

    auto *title = new SymbolLabel(QStringLiteral("terminal.fill"), QStringLiteral("Set up Kelvo"),
                                  TextStyle::title2(QFont::Bold));
    title->setObjectName(QStringLiteral("engineCardTitle"));
    stack->addWidget(title, 0, Qt::AlignLeft);

    auto *headline = new ThemedLabel(message, TextStyle::headline());
    headline->setObjectName(QStringLiteral("engineCardMessage"));
    // Wrapped text makes the card's height depend on its width, which is why sizeHint() and
    // placeCard() ask for heightForWidth().
    headline->setWordWrap(true);
    stack->addWidget(headline);

    auto *explanation = new ThemedLabel(
        QStringLiteral("Kelvo needs a separate open-source engine. Copy the Homebrew command, "
                       "review it in Terminal, then run it and check the installation here."),
        TextStyle::body());
    explanation->setObjectName(QStringLiteral("engineCardExplanation"));
    explanation->setWordWrap(true);
    stack->addWidget(explanation);

    auto *tray = new CommandTray;
    tray->setObjectName(QStringLiteral("engineCardCommandRow"));
    auto *commandRow = new QHBoxLayout(tray);
    commandRow->setContentsMargins(12, 12, 12, 12);
    commandRow->addWidget(new SymbolLabel(QStringLiteral("terminal"),
                                          QStringLiteral("Homebrew installation command"),
                                          TextStyle::body()),
                          0, Qt::AlignVCenter);
    commandRow->addStretch(1);
    m_copy =
        new BorderedButton(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"),
                           BorderedButton::Style::Bordered, BorderedButton::ControlSize::Regular);
    m_copy->setObjectName(QStringLiteral("engineCardCopy"));
    connect(m_copy, &QAbstractButton::clicked, this, &EmptyEngineCard::copy);
    commandRow->addWidget(m_copy, 0, Qt::AlignVCenter);
    stack->addWidget(tray);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(16);
    m_check = new PrimaryKelvoButton(QStringLiteral("Check installation"),
                                     QStringLiteral("arrow.clockwise"), true,
                                     [this] { checkInstallation(); });
    m_check->setObjectName(QStringLiteral("engineCardCheck"));
    actions->addWidget(m_check, 0, Qt::AlignVCenter);
    m_link = new PlainTextButton(QStringLiteral("Other installation options ↗"), TextStyle::body(),
                                 PlainTextButton::Ink::Primary);
    m_link->setObjectName(QStringLiteral("engineCardInstallLink"));
    connect(m_link, &QAbstractButton::clicked, this, &EmptyEngineCard::openInstallPage);
    actions->addWidget(m_link, 0, Qt::AlignVCenter);
    actions->addStretch(1);
    stack->addLayout(actions);

    m_failure = new ThemedLabel(QStringLiteral("Kelvo couldn’t find the engine. Check that "
                                               "installation finished and try again."),
                                TextStyle::callout());
    m_failure->setObjectName(QStringLiteral("engineCardFailure"));
    m_failure->setWordWrap(true);
    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    stack->addWidget(m_failure);

    m_openFailure = new ThemedLabel(WarningAlert::couldNotOpen(QString::fromLatin1(kInstallPage)),
                                    TextStyle::callout());
    m_openFailure->setObjectName(QStringLiteral("engineCardOpenFailure"));
    m_openFailure->setWordWrap(true);
    m_openFailure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Hidden explicitly, so it stays hidden when the card is shown and takes no room in the stack.
    // The label above needs no such line, as refresh() sets its visibility at the end of the
    // constructor.
    m_openFailure->setVisible(false);
    stack->addWidget(m_openFailure);

    m_card->setContent(content);
    // A change of engine only re-evaluates the card; it does not end a check in progress. That is
    // left to engineLookupFinished, which clears m_checking before refreshing.
    connect(&m_state, &AppState::engineChanged, this, &EmptyEngineCard::refresh);
    connect(&m_state, &AppState::engineLookupFinished, this, [this] {
        m_checking = false;
        refresh();
    });
    refresh();
}

// Sets title and symbol from the result each time, so a failed attempt after a successful one
// turns "Copied" back into "Copy".
void EmptyEngineCard::copy()
{
    m_copied = m_pasteboard(QString::fromLatin1(kCommand));
    m_copy->setTitle(m_copied ? QStringLiteral("Copied") : QStringLiteral("Copy"));
    m_copy->setSymbol(m_copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"));
}

void EmptyEngineCard::openInstallPage()
{
    // Without a handler for web links nothing would happen; the card says so instead.
    m_openFailure->setVisible(!m_workspace.openUrl(QUrl(QString::fromLatin1(kInstallPage))));
    // Showing or hiding the message changes the card's height but does not resize this widget, so
    // resizeEvent() would not place the card anew.
    placeCard();
}

void EmptyEngineCard::checkInstallation()
{
    // The lookup runs off the GUI thread (it can search for up to two minutes): the engine is
    // said to be missing only once it has ended without finding one.
    m_checking = true;
    m_state.refreshMole();
    m_checked = true;
    // Hides a failure text left from an earlier check while the new lookup runs. If the lookup has
    // already ended without an engine, this call shows the text, since m_checked is now set.
    refresh();
}

void EmptyEngineCard::refresh()
{
    // The text needs all three: a check was asked for, none is running, and no engine is known.
    // Before the first check a missing engine is therefore not reported as a failure.
    m_failure->setVisible(m_checked && !m_checking && !m_state.moleAvailable());
    placeCard();
}

// The height is measured at kMaxWidth, the widest the card gets.
QSize EmptyEngineCard::sizeHint() const
{
    const int w = kMaxWidth;
    const int h =
        m_card->hasHeightForWidth() ? m_card->heightForWidth(w) : m_card->sizeHint().height();
    return {w, h};
}

// Passes on the card's minimum, because a plain QWidget without a layout reports none and a parent
// layout could squeeze the card away.
QSize EmptyEngineCard::minimumSizeHint() const
{
    const QSize card = m_card->minimumSizeHint();
    return {card.width(), card.height()};
}

void EmptyEngineCard::resizeEvent(QResizeEvent *)
{
    placeCard();
}

void EmptyEngineCard::placeCard()
{
    const int w = std::min(width(), kMaxWidth);
    // Makes the card's layout take in labels just shown or hidden, so the height asked for next is
    // not the old one.
    if (m_card->layout())
        m_card->layout()->activate();
    // The card never exceeds this widget. A card wanting 300 in a height of 500 sits at y = (500 -
    // 300) / 2 = 100; in a height of 200 it is cut to 200 and sits at 0.
    const int h = std::min(height(), m_card->hasHeightForWidth() ? m_card->heightForWidth(w)
                                                                 : m_card->sizeHint().height());
    m_card->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}

} // namespace kelvo
