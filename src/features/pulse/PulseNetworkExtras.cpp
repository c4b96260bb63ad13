/*
 * Shows the model's public address and speed beside a Refresh button and the keep-awake checkbox.
 * Clicks go out to the model and to `ScreenKeepAlive`, and neither handler updates the widgets
 * itself. Both sources announce their changes, and `refresh` then reads the whole state again, so
 * the display follows its sources whatever caused the change.
 */
#include "features/pulse/PulseNetworkExtras.h"

#include "core/services/ScreenKeepAlive.h"
#include "design/Fonts.h"
#include "design/PrimaryKelvoButton.h"
#include "design/TextStyle.h"
#include "design/ThemedLabel.h"
#include "features/pulse/PulseViewModel.h"
#include "features/sweep/SweepControls.h"

#include <QBoxLayout>

namespace kelvo {

// Shares ownership of the model, so `refresh` can use it without a null check; the caller must
// pass a non-null one.
PulseNetworkExtras::PulseNetworkExtras(std::shared_ptr<PulseViewModel> model, QWidget *parent)
    : QWidget(parent), m_model(std::move(model))
{
    setObjectName(QStringLiteral("pulse-network-extras"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new ThemedLabel(QStringLiteral("Network extras"), TextStyle::caption(),
                              &ThemedLabel::secondaryInk);
    m_title->setObjectName(QStringLiteral("pulse-extras-title"));
    m_address = new ThemedLabel(QString(), Fonts::system(12, QFont::DemiBold));
    m_address->setObjectName(QStringLiteral("pulse-extras-address"));
    m_speed = new ThemedLabel(QString(), TextStyle::caption(), &ThemedLabel::secondaryInk);
    m_speed->setObjectName(QStringLiteral("pulse-extras-speed"));
    texts->addWidget(m_title);
    texts->addWidget(m_address);
    texts->addWidget(m_speed);
    row->addLayout(texts);
    row->addStretch(1);

    // The model is held weakly here: the button lives as long as the screen does.
    std::weak_ptr<PulseViewModel> weak = m_model;
    m_refresh =
        new PrimaryKelvoButton(QStringLiteral("Refresh"), QStringLiteral("network"), true, [weak] {
            // The locked pointer also keeps the model alive until the call returns.
            if (auto model = weak.lock()) {
                model->refreshNetworkExtras();
            }
        });
    m_refresh->setObjectName(QStringLiteral("pulse-extras-refresh"));
    row->addWidget(m_refresh, 0, Qt::AlignVCenter);

    m_keepOn = new SweepCheckbox(QStringLiteral("Keep Screen On"));
    m_keepOn->setObjectName(QStringLiteral("pulse-keep-screen-on"));
    // `clicked` comes from the user and not from `setChecked`, so the update in `refresh` cannot
    // set the switch again and start a loop.
    connect(m_keepOn, &QAbstractButton::clicked, this,
            [](bool on) { ScreenKeepAlive::setEnabled(on); });
    row->addWidget(m_keepOn, 0, Qt::AlignVCenter);

    connect(m_model.get(), &PulseViewModel::changed, this, &PulseNetworkExtras::refresh);
    // Follows the one switch, whoever changes it; a refusal leaves it off.
    connect(&ScreenKeepAlive::observer(), &ScreenKeepAlive::Observer::changed, this,
            &PulseNetworkExtras::refresh);
    connect(&ScreenKeepAlive::observer(), &ScreenKeepAlive::Observer::refused, this,
            &PulseNetworkExtras::refresh);
    // Fills the empty labels now, as no signal may come for a while.
    refresh();
}

QString PulseNetworkExtras::addressText(const std::optional<QString> &address)
{
    return address ? QStringLiteral("Public IP ") + *address : QStringLiteral("Public IP —");
}

// One decimal place: 87.26 reads "Speed ≈ 87.3 Mbps", and no measurement gives a dash.
QString PulseNetworkExtras::speedText(std::optional<double> mbps)
{
    return mbps ? QString::asprintf("Speed ≈ %.1f Mbps", *mbps) : QStringLiteral("Speed —");
}

QString PulseNetworkExtras::addressLine() const
{
    return m_address->text();
}

QString PulseNetworkExtras::speedLine() const
{
    return m_speed->text();
}

void PulseNetworkExtras::refresh()
{
    m_address->setText(addressText(m_model->publicIP()));
    m_speed->setText(speedText(m_model->speedMbps()));
    const bool busy = m_model->networkBusy();
    m_refresh->setText(busy ? QStringLiteral("Testing…") : QStringLiteral("Refresh"));
    // Disabled while busy, so a second click cannot start another run on top of the first.
    m_refresh->setEnabled(!busy);
    // The two captions differ in width, so the layout has to ask for the button's size again.
    m_refresh->updateGeometry();
    // A click has already flipped the checkbox by itself; reading the real state puts it back when
    // the request was refused.
    m_keepOn->setChecked(ScreenKeepAlive::observer().enabled());
}

} // namespace kelvo
