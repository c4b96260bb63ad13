#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

namespace kelvo {

// A table of fixed system paths that tests may point elsewhere. Unknown paths map to themselves.
class FixedPathTable
{
public:
    QString path(const QString &fixed) const
    {
        QMutexLocker lock(&m_mutex);
        return m_overrides.value(fixed, fixed);
    }
    void setOverride(const QString &fixed, const QString &replacement)
    {
        QMutexLocker lock(&m_mutex);
        m_overrides.insert(fixed, replacement);
    }
    void clearOverrides()
    {
        QMutexLocker lock(&m_mutex);
        m_overrides.clear();
    }

private:
    mutable QMutex m_mutex;
    QHash<QString, QString> m_overrides;
};

} // namespace kelvo
