#include "app/menubar/MenuBarView.h"

#include "design/AtmosphereBackground.h"
#include "design/Fonts.h"
#include "design/KelvoGlassCard.h"
#include "design/ThemeContext.h"
#include "design/ThemedLabel.h"
#include "state/AppState.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kelvo {

MenuBarView::MenuBarView(AppState &state, KelvoRenderGate &gate, std::function<void()> dismiss,
                         QWidget *parent)
    : QWidget(parent), m_state(state), m_dismiss(std::move(dismiss))
{
    setObjectName(QStringLiteral("menu-bar-view"));
    m_backdrop = new AtmosphereBackground(&gate, this);
    m_backdrop->lower();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(14);

    auto *header = new QHBoxLayout;
    auto *title = new ThemedLabel(QStringLiteral("Kelvo"), Fonts::system(17, QFont::Bold));
    auto *scene = new SymbolLabel(state.sceneSymbol(), state.sceneName(), Fonts::system(11),
                                  &ThemedLabel::secondaryInk);
    scene->setObjectName(QStringLiteral("panel-scene"));
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(scene, 0, Qt::AlignVCenter);
    column->addLayout(header);

    auto *card = new KelvoGlassCard(14, this);
    auto *message = new ThemedLabel(QStringLiteral("Live readings aren’t available yet."),
                                    Fonts::system(13, QFont::DemiBold));
    message->setObjectName(QStringLiteral("panel-message"));
    message->setWordWrap(true);
    card->setContent(message);
    column->addWidget(card);
    column->addStretch(1);

    connect(&m_state, &AppState::changed, this, [this, scene] {
        scene->setSymbol(m_state.sceneSymbol());
        scene->setText(m_state.sceneName());
        applyScene();
    });
    connect(&ThemeContext::shared(), &ThemeContext::changed, this, &MenuBarView::applyScene);
    applyScene();
}

void MenuBarView::dismiss() const
{
    if (m_dismiss) {
        m_dismiss();
    }
}

void MenuBarView::applyScene()
{
    m_backdrop->setScene(ThemeContext::shared().palette(), m_state.resolvedTheme(),
                         m_state.isDaytime());
}

void MenuBarView::resizeEvent(QResizeEvent *)
{
    m_backdrop->setGeometry(rect());
}

} // namespace kelvo
