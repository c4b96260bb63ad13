#pragma once

#include <QWidget>

#include <memory>

namespace kelvo {

class PrimaryKelvoButton;
class PulseViewModel;
class SweepCheckbox;
class ThemedLabel;

// The network tools: "Network extras", the public address and the rough speed, the Refresh
// button (reading "Testing…" and disabled while a refresh runs) and the "Keep Screen On"
// checkbox, which shows the app's one keep-awake switch and sets it.
class PulseNetworkExtras : public QWidget
{
    Q_OBJECT
public:
    explicit PulseNetworkExtras(std::shared_ptr<PulseViewModel> model, QWidget *parent = nullptr);

    static QString addressText(const std::optional<QString> &address);
    static QString speedText(std::optional<double> mbps);

    PrimaryKelvoButton *refreshButton() const { return m_refresh; }
    SweepCheckbox *keepScreenOn() const { return m_keepOn; }
    QString addressLine() const;
    QString speedLine() const;

    void refresh();

private:
    std::shared_ptr<PulseViewModel> m_model;
    ThemedLabel *m_title;
    ThemedLabel *m_address;
    ThemedLabel *m_speed;
    PrimaryKelvoButton *m_refresh;
    SweepCheckbox *m_keepOn;
};

} // namespace kelvo
