#pragma once

#include <QList>
#include <QString>

#include <utility>

namespace kelvo {

// One titled part of the Doctor report; the title is its identity within a report.
struct DoctorSection
{
    using Row = std::pair<QString, QString>; // label, value

    QString title;
    QString symbol;
    QList<Row> rows;

    // The row's value, or nothing when the section has no row of that label.
    const QString *value(const QString &label) const
    {
        for (const Row &row : rows) {
            if (row.first == label) {
                return &row.second;
            }
        }
        return nullptr;
    }

    bool operator==(const DoctorSection &) const = default;
};

} // namespace kelvo
