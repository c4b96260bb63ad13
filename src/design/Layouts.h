#pragma once

#include <QBoxLayout>

// The screens' box layouts: no margins but the ones asked for, the spacing given.
namespace kelvo::Layouts {

inline QVBoxLayout *column(QWidget *owner, int spacing, int margin = 0)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    return layout;
}

inline QHBoxLayout *row(int spacing)
{
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace kelvo::Layouts
