#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace kelvo {

// One step of the engine's maintenance preview.
struct OptimizeTask
{
    // Raw values are the case names in lower case: "planned", "done", "skipped", "blocked".
    enum class State {
        Planned, // the step would run
        Done,    // nothing to do
        Skipped, // not applicable here
        Blocked, // cannot run
    };

    int id = 0; // position in the parsed list
    QString section;
    QString title;
    State state = State::Planned;

    // Section, "|", state, "|", and the title only for planned steps: reworded lines that
    // would not run leave the key alone, any change in what would run does not.
    QString reviewKey() const;

    static QString rawValue(State state);
    static std::optional<State> stateFromRawValue(QStringView rawValue);

    friend bool operator==(const OptimizeTask &, const OptimizeTask &) = default;
};

size_t qHash(const OptimizeTask &task, size_t seed = 0) noexcept;

} // namespace kelvo
