#pragma once

#include <QCollator>
#include <QString>

namespace kelvo {

// The file manager's order of names: numbers by value ("Item 2" before "Item 10"), letter case
// ignored, ties broken by plain comparison. One object per thread: a collator is not shared.
class LocalizedOrder
{
public:
    LocalizedOrder();

    // Negative, zero or positive like QString::compare; zero only for equal texts.
    int compare(const QString &a, const QString &b) const;
    bool operator()(const QString &a, const QString &b) const { return compare(a, b) < 0; }

private:
    QCollator m_collator;
};

} // namespace kelvo
