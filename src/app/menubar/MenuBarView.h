#pragma once

#include <QWidget>

#include <functional>

namespace kelvo {

class AppState;
class AtmosphereBackground;
class KelvoRenderGate;

// The content of the floating menu-bar panel. The live readings and quick tools are not in
// this build yet: the panel shows its title over the weather backdrop and says so.
class MenuBarView : public QWidget
{
    Q_OBJECT
public:
    // `dismiss` closes the panel.
    MenuBarView(AppState &state, KelvoRenderGate &gate, std::function<void()> dismiss,
                QWidget *parent = nullptr);

    void dismiss() const;

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void applyScene();

    AppState &m_state;
    std::function<void()> m_dismiss;
    AtmosphereBackground *m_backdrop;
};

} // namespace kelvo
