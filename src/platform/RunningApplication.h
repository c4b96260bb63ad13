#pragma once

#include <QString>

#include <optional>

namespace kelvo {

// An app instance the workspace started. Read and driven on the GUI thread.
class RunningApplication
{
public:
    virtual ~RunningApplication() = default;

    virtual qint64 processIdentifier() const = 0;
    // The bundle the instance runs from; nothing when the system cannot say.
    virtual std::optional<QString> bundlePath() const = 0;
    virtual bool isFinishedLaunching() const = 0;
    virtual bool isTerminated() const = 0;
    // Asks the instance to quit.
    virtual void terminate() = 0;
};

} // namespace kelvo
