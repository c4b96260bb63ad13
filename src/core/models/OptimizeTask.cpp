/*
 * Converts task states to their names and back through one table, and builds a task's review key
 * and hash on top of those names.
 */
#include "core/models/OptimizeTask.h"

#include <QHashFunctions>

#include <array>

namespace kelvo {
namespace {

constexpr std::array<std::pair<OptimizeTask::State, const char *>, 4> kStates{{
    {OptimizeTask::State::Planned, "planned"},
    {OptimizeTask::State::Done, "done"},
    {OptimizeTask::State::Skipped, "skipped"},
    {OptimizeTask::State::Blocked, "blocked"},
}};

} // namespace

QString OptimizeTask::rawValue(State state)
{
    for (const auto &[value, name] : kStates) {
        if (value == state) {
            return QString::fromLatin1(name);
        }
    }
    // Reached only by a state that has no row in kStates.
    return QString();
}

std::optional<OptimizeTask::State> OptimizeTask::stateFromRawValue(QStringView rawValue)
{
    for (const auto &[value, name] : kStates) {
        if (rawValue == QLatin1String(name)) {
            return value;
        }
    }
    return std::nullopt;
}

QString OptimizeTask::reviewKey() const
{
    QString key = section + QLatin1Char('|') + rawValue(state) + QLatin1Char('|');
    // Section "Disk" with title "Trim" gives "Disk|planned|Trim" while planned, but "Disk|done|"
    // once done.
    if (state == State::Planned) {
        key += title;
    }
    return key;
}

size_t qHash(const OptimizeTask &task, size_t seed) noexcept
{
    // Covers the same four fields that equality compares, so equal tasks hash alike.
    return qHashMulti(seed, task.id, task.section, task.title, OptimizeTask::rawValue(task.state));
}

} // namespace kelvo
