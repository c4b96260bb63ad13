/*
 * Shows the release checker's state as a single row of widgets inside a card. The constructor
 * builds every widget once, and refresh() then picks a face from the checker and shows, hides and
 * fills the widgets to suit. It runs at the end of construction and again on each change signal,
 * so the banner keeps no update state of its own beyond the face. The buttons act on the checker
 * or open a privacy page and leave the face alone; what they cause appears through refresh().
 */
#include "design/KelvoReleaseBanner.h"

#include "core/permissions/PermissionsHelper.h"
#include "core/services/KelvoReleases.h"
#include "design/BorderedButton.h"
#include "design/KelvoGlassCard.h"
#include "design/LinearProgressBar.h"
#include "design/TabularDigits.h"
#include "design/TextStyle.h"
#include "design/ThemeContext.h"
#include "design/ThemedLabel.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>

#include <cmath>

namespace kelvo {
namespace {

// The percentage, every digit as wide as the widest so it does not jitter while it counts.
class PercentLabel : public QWidget
{
public:
    // Repaints when the theme changes, because paintEvent() takes its ink from the shared palette.
    explicit PercentLabel(QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("release-banner-percent"));
        setFont(TextStyle::callout());
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(&ThemeContext::shared(), &ThemeContext::changed, this,
                qOverload<>(&QWidget::update));
    }
    void setText(const QString &text)
    {
        m_text = text;
        setAccessibleName(text);
        // The size policy is fixed, so the layout follows sizeHint() exactly and has to be told
        // when the text may have changed it.
        updateGeometry();
        update();
    }
    QString text() const { return m_text; }
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        // Room for "100 %" from the start, so the bar does not shrink as the figure grows.
        const qreal width =
            std::max(TabularDigits::width(metrics, m_text),
                     TabularDigits::width(metrics, KelvoReleaseBanner::percentText(1)));
        return {int(std::ceil(width)), int(std::ceil(metrics.height()))};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setFont(font());
        p.setPen(ThemeContext::shared().palette().ink);
        // Right-aligned, so the last digit and the percent sign stay put as figures are added on
        // the left.
        TabularDigits::draw(p, rect(), Qt::AlignRight, m_text);
    }

private:
    QString m_text;
};

} // namespace

QString KelvoReleaseBanner::percentText(double fraction)
{
    const QLocale locale;
    // Halves go to the even neighbour, as the system's number formatter rounds.
    const double percent = std::nearbyint(std::clamp(fraction, 0.0, 1.0) * 100);
    return locale.toString(int(percent)) + locale.percent();
}

// The checker is held by reference and has to outlive the banner.
KelvoReleaseBanner::KelvoReleaseBanner(KelvoReleases &releases, QWidget *parent)
    : QWidget(parent), m_releases(releases)
{
    setObjectName(QStringLiteral("release-banner"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(kOuterPadding, 0, kOuterPadding, 0);
    m_card = new KelvoGlassCard(kInnerPadding, this);
    outer->addWidget(m_card);

    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    m_title = new SymbolLabel(QString::fromLatin1(kUpdateSymbol), QString(), TextStyle::body());
    m_title->setObjectName(QStringLiteral("release-banner-title"));
    row->addWidget(m_title, 0, Qt::AlignVCenter);

    m_failure = new ThemedLabel(QString(), TextStyle::callout());
    m_failure->setObjectName(QStringLiteral("release-banner-failure"));
    m_failure->setWordWrap(true);
    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_failure->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The failure text, the bar and the spacer each have stretch 1, but refresh() shows just one
    // of them at a time. That one takes the free width and pushes the buttons to the trailing
    // edge.
    row->addWidget(m_failure, 1, Qt::AlignVCenter);

    m_appManagement = new BorderedButton(QStringLiteral("App Management"));
    m_appManagement->setObjectName(QStringLiteral("release-banner-app-management"));
    row->addWidget(m_appManagement, 0, Qt::AlignVCenter);

    m_bar = new LinearProgressBar;
    m_bar->setObjectName(QStringLiteral("release-banner-progress"));
    m_bar->setAccessibleName(QStringLiteral("Kelvo update progress"));
    row->addWidget(m_bar, 1, Qt::AlignVCenter);

    m_percent = new PercentLabel;
    row->addWidget(m_percent, 0, Qt::AlignVCenter);

    m_spacer = new QWidget;
    m_spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    row->addWidget(m_spacer, 1);

    m_download =
        new BorderedButton(QString::fromUtf8(KelvoReleases::kDownloadButton), QString(),
                           BorderedButton::Style::Prominent, BorderedButton::ControlSize::Regular);
    m_download->setObjectName(QStringLiteral("release-banner-download"));
    row->addWidget(m_download, 0, Qt::AlignVCenter);
    m_later = new BorderedButton(QString::fromUtf8(KelvoReleases::kLaterButton));
    m_later->setObjectName(QStringLiteral("release-banner-later"));
    row->addWidget(m_later, 0, Qt::AlignVCenter);
    m_card->setContent(content);

    connect(m_download, &QAbstractButton::clicked, this, [this] { m_releases.download(); });
    connect(m_later, &QAbstractButton::clicked, this, [this] {
        // The release may have gone since the banner was drawn, so it is checked before its build
        // is read. The build is what gets stored, so a later release with another build brings the
        // banner back.
        if (m_releases.available()) {
            m_releases.setDismissed(m_releases.available()->build);
        }
    });
    connect(m_appManagement, &QAbstractButton::clicked, this,
            [] { PermissionsHelper::openPrivacy(QStringLiteral("AppBundles")); });
    connect(&m_releases, &KelvoReleases::changed, this, &KelvoReleaseBanner::refresh);
    // Has to come last, since refresh() touches the widgets created above.
    refresh();
}

void KelvoReleaseBanner::refresh()
{
    const std::optional<WebsiteRelease> &release = m_releases.available();
    const std::optional<qint64> dismissed = m_releases.dismissed();
    // The order decides which face wins. A postponed build hides the banner even while a stage or
    // failure is set, and a running stage covers an earlier failure. With build 41 postponed and
    // 42 available, the banner shows again.
    if (!release || (dismissed && *dismissed == release->build)) {
        m_face = Face::Hidden;
    } else if (m_releases.stage()) {
        m_face = Face::Progress;
    } else if (m_releases.failure()) {
        m_face = Face::Failure;
    } else {
        m_face = Face::Offer;
    }
    setVisible(m_face != Face::Hidden);
    if (m_face == Face::Hidden) {
        // The children keep their last state while hidden; the next visible face sets each of them
        // anew.
        return;
    }

    const bool progress = m_face == Face::Progress;
    const bool failure = m_face == Face::Failure;
    m_title->setVisible(!failure);
    if (progress) {
        // The stage can be read without a check because the Progress face was chosen on its being
        // set; the same holds for the failure text below.
        m_title->setText(*m_releases.stage());
    } else if (!failure) {
        m_title->setText(QStringLiteral("Kelvo ") + release->version +
                         QStringLiteral(" is available"));
    }
    m_failure->setVisible(failure);
    // The failure is read only after the first test has passed, as there may be no text to read in
    // the other faces.
    m_appManagement->setVisible(failure &&
                                PermissionsHelper::needsAppManagement(*m_releases.failure()));
    if (failure) {
        m_failure->setText(*m_releases.failure());
    }

    m_bar->setVisible(progress);
    // Progress may have no known fraction. The bar then runs indeterminate and the percentage is
    // hidden; at 0.42 the bar gets 0.42 and the label 42.
    const std::optional<double> fraction = m_releases.fraction();
    if (progress) {
        if (fraction) {
            m_bar->setValue(*fraction);
        } else {
            m_bar->setIndeterminate(true);
        }
    }
    // The member is a plain QWidget because PercentLabel exists only in this source; the
    // constructor puts nothing else in it.
    auto *percent = static_cast<PercentLabel *>(m_percent);
    m_percent->setVisible(progress && fraction.has_value());
    percent->setText(progress && fraction ? percentText(*fraction) : QString());

    // The offer's label leaves the room to the spacer; a failure text takes it.
    m_spacer->setVisible(!progress && !failure);
    // Both buttons stay in the failure face, so the download can be started again or the release
    // postponed.
    m_download->setVisible(!progress);
    m_later->setVisible(!progress);
}

} // namespace kelvo
