#pragma once

#include <QCollator>
#include <QString>

namespace kelvo {

// The file manager's order of names (the localized standard compare): numbers by value, case
// ignored, ties broken by plain comparison. Holds its collator; one per thread.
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
