#pragma once

#include "core/models/ProcessBlock.h"

#include <QDialog>

class QPushButton;

namespace kelvo {

// The detail sheet of one process, 380 wide: its name, "PID " and the pid, the command as
// selectable plain text, "Quit (SIGTERM)" and "Close". Either button closes the sheet; Quit is
// enabled only for a process with a start time taken at the tap that is not Kelvo itself.
class PulseProcessSheet : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kWidth = 380;

    PulseProcessSheet(const ProcessBlock &process, bool canQuit, QWidget *parent = nullptr);

    const ProcessBlock &process() const { return m_process; }
    QPushButton *quitButton() const { return m_quit; }
    QPushButton *closeButton() const { return m_close; }

signals:
    void quitRequested(const kelvo::ProcessBlock &process);

private:
    ProcessBlock m_process;
    QPushButton *m_quit;
    QPushButton *m_close;
};

} // namespace kelvo
