#pragma once

#include "core/models/CleanPlan.h"
#include "core/models/OptimizeTask.h"

#include <QList>
#include <QRegularExpression>
#include <QString>

#include <optional>

// Stateless parsers of the engine's clean and maintenance texts. They never throw: what
// they do not recognise contributes nothing.
namespace kelvo::CleanParsers {

// The clean dry run ("clean" "--dry-run", both streams) as a plan in line order.
CleanPlan parseDryRun(QString text);

// The engine's clean-list file as a plan with real paths, merged by section and title and
// sorted by size; nothing when the text is no clean-list file. `raw` becomes the plan's raw.
std::optional<CleanPlan> manifest(const QString &text, const QString &raw);

// A readable title for a path the engine would remove ("ChatGPT · Cache").
QString name(const QString &path);

// The maintenance dry run ("optimize" "--dry-run") as tasks in line order.
QList<OptimizeTask> parseOptimizeDryRun(const QString &text);

// Names of AI products as whole words, any letter case; used for row titles here and
// for folder names by the AI-only clean-up.
const QRegularExpression &aiNamePattern();
bool isAIName(const QString &text);

} // namespace kelvo::CleanParsers
