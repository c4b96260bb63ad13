#pragma once

#include <QWidget>

class QVBoxLayout;

namespace kelvo {

class KelvoFrostPanelBackground;

// A card on a frost panel: its content inset by `padding` on every side, spanning the full
// width it is offered, as tall as the content plus twice the padding.
class KelvoGlassCard : public QWidget
{
    Q_OBJECT
public:
    explicit KelvoGlassCard(qreal padding, QWidget *parent = nullptr);

    qreal padding() const { return m_padding; }
    // Puts `content` in the card (replacing what was there); the card owns it.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }
    KelvoFrostPanelBackground *panel() const { return m_panel; }

private:
    qreal m_padding;
    QVBoxLayout *m_layout;
    QWidget *m_content = nullptr;
    KelvoFrostPanelBackground *m_panel;
};

} // namespace kelvo
