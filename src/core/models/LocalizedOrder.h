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

    bool operator()(const QString &a, const QString &b) const;

private:
    QCollator m_collator;
};

} // namespace kelvo
