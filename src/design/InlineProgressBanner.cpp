/*
 * Stacks a title, a bar and a spinner in one column and hands that to the card as its content. The
 * optional fraction alone decides which of the two indicators is visible.
 */
#include "design/InlineProgressBanner.h"

#include "design/ActivitySpinner.h"
#include "design/Fonts.h"
#include "design/LinearProgressBar.h"
#include "design/ThemedLabel.h"

#include <QVBoxLayout>

namespace kelvo {

InlineProgressBanner::InlineProgressBanner(const QString &title, std::optional<double> progress,
                                           QWidget *parent)
    : KelvoGlassCard(16, parent)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_title = new ThemedLabel(title, Fonts::system(13, QFont::DemiBold));
    m_title->setObjectName(QStringLiteral("progressTitle"));
    m_bar = new LinearProgressBar;
    m_bar->setObjectName(QStringLiteral("progressBar"));
    m_spinner = new ActivitySpinner;
    m_spinner->setObjectName(QStringLiteral("progressSpinner"));
    column->addWidget(m_title);
    column->addWidget(m_bar);
    column->addWidget(m_spinner, 0, Qt::AlignLeft);
    setContent(content);
    // Comes after the layout calls: both indicators exist and have a parent by now, so making one
    // visible cannot open it as a window of its own.
    setProgress(progress);
}

void InlineProgressBanner::setTitle(const QString &title)
{
    m_title->setText(title);
}
QString InlineProgressBanner::title() const
{
    return m_title->text();
}

void InlineProgressBanner::setProgress(std::optional<double> progress)
{
    m_progress = progress;
    // A fraction of 0 is still a known fraction and shows the bar; only an empty optional shows
    // the spinner.
    m_bar->setVisible(progress.has_value());
    m_spinner->setVisible(!progress.has_value());
    if (progress)
        m_bar->setValue(*progress);
}

} // namespace kelvo
