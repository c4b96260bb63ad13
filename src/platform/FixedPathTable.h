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
        return m_overrides.value(fixed, m_defaults.value(fixed, fixed));
    }
    // Where this system keeps a tool the product expects elsewhere; overrides still win and
    // clearOverrides() keeps it.
    void setDefault(const QString &fixed, const QString &here)
    {
        QMutexLocker lock(&m_mutex);
        m_defaults.insert(fixed, here);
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
    QHash<QString, QString> m_defaults;
};

} // namespace kelvo
