#include "core/models/LocalizedOrder.h"

#include <QLocale>

namespace kelvo {
namespace {

QLocale collationLocale()
{
    // The C locale has no collation (and no numeric mode); sort as in English then.
    return QLocale().language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates)
                                              : QLocale();
}

} // namespace

LocalizedOrder::LocalizedOrder() : m_collator(collationLocale())
{
    m_collator.setNumericMode(true);
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

int LocalizedOrder::compare(const QString &a, const QString &b) const
{
    const int order = m_collator.compare(a, b);
    return order != 0 ? order : a.compare(b);
}

} // namespace kelvo
