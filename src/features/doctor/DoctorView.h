#pragma once

#include "features/doctor/DoctorViewModel.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

class QGridLayout;
class QScrollArea;
class QVBoxLayout;

namespace kelvo {

class AppState;
class ThemedLabel;

// The Doctor tab: a header with the run button, one card per report section with the
// operations-log box under them, and a footer that reveals the log and copies the report. It
// follows permission changes (on every activation and location-authorisation change) and the
// shared run requests (`doctorRun`). Owns its model; a check it started outlives it.
class DoctorView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kLogTail = 20;

    // What the screen acts on outside itself; each one left empty is the real one.
    struct Services
    {
        std::function<void(const QString &anchor)> openPrivacy;
        // Shows the file selected in the file manager.
        std::function<void(const QString &path)> reveal;
        std::function<void(const QString &folder)> openFolder;
        // The permission re-check's waits after an activation.
        QList<int> recheckDelaysMs{0, 500, 1500};
    };

    DoctorView(std::shared_ptr<DoctorViewModel> model, AppState &state, QWidget *parent = nullptr);
    DoctorView(std::shared_ptr<DoctorViewModel> model, AppState &state, Services services,
               QWidget *parent = nullptr);
    ~DoctorView() override;

    const std::shared_ptr<DoctorViewModel> &model() const { return m_model; }
    bool copied() const { return m_copied; }
    bool expanded() const { return m_expanded; }
    int permissionRefresh() const { return m_permissionRefresh; }
    // Calls of the model's permission refresh by the re-check after activations.
    int permissionRechecks() const { return m_permissionRechecks; }

    // "Refresh report · Checked " and the time in the user's locale, or "Run Doctor".
    QString runHelp() const;
    // The card titles' green: lighter on dark palettes.
    static QColor sectionGreen(bool dark);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildFooter();
    QWidget *buildLogBox();
    QWidget *buildCard(const DoctorSection &section);
    QWidget *buildRow(const DoctorSection::Row &row, QWidget *parent);
    void refresh();
    void refreshLog();
    void runOnDemand();
    void activated();
    void recheck(quint64 generation, int attempt);
    void authorizationChanged();
    void copyReport();
    void revealLog();
    void setCopied(bool copied);
    void setExpanded(bool expanded);
    void centreColumn();

    std::shared_ptr<DoctorViewModel> m_model;
    AppState &m_state;
    Services m_services;

    int m_permissionRefresh = 0;
    int m_permissionRechecks = 0;
    bool m_copied = false;
    bool m_expanded = false;
    quint64 m_recheckGeneration = 0;
    int m_lastDoctorRun = 0;
    std::optional<int> m_lastAuthorization;
    QString m_lastReport;
    QList<DoctorSection> m_shown;

    QWidget *m_runButton = nullptr;
    QWidget *m_spinner = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_column = nullptr;
    QVBoxLayout *m_cards = nullptr;
    QWidget *m_waiting = nullptr;
    QWidget *m_logBox = nullptr;
    QWidget *m_logToggle = nullptr;
    QWidget *m_logContent = nullptr;
    QVBoxLayout *m_logLines = nullptr;
    QWidget *m_copyButton = nullptr;
};

} // namespace kelvo
