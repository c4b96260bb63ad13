#pragma once

#include "core/services/KelvoRenderGate.h"
#include "design/AtmosphereBackground.h"
#include "design/ThemeContext.h"
#include "platform/LowPowerMode.h"

#include <QVBoxLayout>
#include <QWidget>

namespace kelvo::test {

// A power source the test switches.
class FakeLowPower : public LowPowerMode
{
public:
    bool enabled = false;
    bool isEnabled() const override { return enabled; }
    void set(bool on)
    {
        enabled = on;
        emit powerStateChanged();
    }
};

// A window-sized stage: the backdrop of the current theme behind a column of widgets, so grabs
// show the widgets as the app does.
class Showcase : public QWidget
{
public:
    explicit Showcase(QSize size = QSize(720, 520))
    {
        resize(size);
        backdrop = new AtmosphereBackground(&gate, this);
        backdrop->setGeometry(rect());
        auto apply = [this] {
            const auto &t = ThemeContext::shared();
            backdrop->setScene(t.palette(), t.theme(), t.isDay());
        };
        apply();
        QObject::connect(&ThemeContext::shared(), &ThemeContext::changed, this, apply);
        column = new QVBoxLayout(this);
        column->setContentsMargins(36, 28, 36, 28);
        column->setSpacing(16);
    }
    void resizeEvent(QResizeEvent *) override { backdrop->setGeometry(rect()); }

    FakeLowPower power;
    KelvoRenderGate gate{&power};
    AtmosphereBackground *backdrop;
    QVBoxLayout *column;
};

} // namespace kelvo::test
