#pragma once

#include <QWidget>

namespace kelvo {

class ThemedLabel;

// A section's title and description side by side on a compact frosted capsule.
class QuietSectionHeader : public QWidget
{
    Q_OBJECT
public:
    QuietSectionHeader(const QString &title, const QString &description, QWidget *parent = nullptr);

    ThemedLabel *titleLabel() const { return m_title; }
    ThemedLabel *descriptionLabel() const { return m_description; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    ThemedLabel *m_title;
    ThemedLabel *m_description;
};

} // namespace kelvo
