#pragma once

#include <QWidget>

namespace kelvo {

class ThemedLabel;

// The title block that opens a screen: a bold 28-point title over a 13-point subtitle, across
// the full width, leading-aligned, with 8 below.
class SectionHero : public QWidget
{
    Q_OBJECT
public:
    SectionHero(const QString &title, const QString &subtitle, QWidget *parent = nullptr);

    ThemedLabel *titleLabel() const { return m_title; }
    ThemedLabel *subtitleLabel() const { return m_subtitle; }

private:
    ThemedLabel *m_title;
    ThemedLabel *m_subtitle;
};

} // namespace kelvo
