#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace kelvo {

// Screen cleaning: every screen goes black for up to 30 seconds with one hint line, and clicks
// and key presses are swallowed meanwhile; a click, Esc or the 30 seconds end it.
class CleanScreenController : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kHint = "Press Esc or click to restore · 30 seconds";
    static constexpr int kDurationMs = 30000;
    static constexpr int kHintBottom = 48;

    static CleanScreenController &shared();
    explicit CleanScreenController(QObject *parent = nullptr);
    ~CleanScreenController() override;

    // Starts the mode, or restarts it (fresh panels, fresh 30 seconds).
    void show();
    // Ends the mode; harmless when it is off.
    void close();

    bool isOn() const { return m_on; }
    QList<QWidget *> panels() const;
    void setDurationForTesting(int ms) { m_durationMs = ms; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QPointer<QWidget>> m_panels;
    QTimer m_timer;
    bool m_on = false;
    int m_durationMs = kDurationMs;
};

} // namespace kelvo
