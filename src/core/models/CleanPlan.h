#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace kelvo {

// One row of the clean preview: what the engine would clean under one section and title.
struct CleanPlanItem
{
    int ordinal = 0;   // dry-run rows: index in the plan when added; clean-list rows: 0
    QStringList paths; // clean-list rows: every listed path of the row, sorted; else empty
    bool measured = true;
    QString section;
    QString title;
    QString sizeText;
    qint64 bytes = 0;
    bool isAI = false;
    bool selected = true;

    // Section, "|", title, "|", ordinal.
    QString id() const;

    // All nine fields, selection included: a re-read plan that differs in anything counts
    // as a changed plan.
    friend bool operator==(const CleanPlanItem &, const CleanPlanItem &) = default;

    // Plan order: more bytes first, then id ascending by code point.
    static bool planOrderLess(const CleanPlanItem &a, const CleanPlanItem &b);
};

size_t qHash(const CleanPlanItem &item, size_t seed = 0) noexcept;

// The engine's clean preview as one value.
struct CleanPlan
{
    QList<CleanPlanItem> items;
    qint64 totalBytes = 0;
    QString raw; // the output the plan was made from, escape sequences removed

    // The engine's clean takes no list of items, so a full clean is offered only for the
    // whole, unfiltered plan with nothing deselected.
    bool allowsFullSweep(bool filtered) const;

    // Sum of the rows' bytes, stopping at the 64-bit limit.
    static qint64 sumBytes(const QList<CleanPlanItem> &items);
};

} // namespace kelvo
