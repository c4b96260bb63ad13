#pragma once

#include "core/services/QuietCategory.h"
#include "core/services/QuietPreset.h"
#include "features/quiet/QuietController.h"
#include "features/quiet/QuietOptionsSheet.h"

#include <QDialog>

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;

namespace kelvo {

class AppState;
class BorderedButton;
class PlainTextButton;
class PrimaryKelvoButton;
class QuietCategoryCard;
class QuietPresetChip;
class QuietSelectionRing;
class QuietShortcutCard;
class SweepCheckbox;
class SymbolLabel;
class ThemedLabel;

// The Optimize tab: the selection ring with the presets, the status and Apply and Restore;
// whether chosen restrictions become a signed or an unsigned profile; the category cards with
// their options sheets; shortcuts into Apps, Sweep and Restore; and the maintenance preview.
// Every choice lives in the shared controller and every change goes through it; the whole
// column is disabled while it is busy.
class QuietView : public QWidget
{
    Q_OBJECT
public:
    struct Services
    {
        // The maintenance review while the engine is there (none: nothing to show).
        std::function<QDialog *(AppState &, QWidget *)> maintenanceReview;
        // Brings the main window forward after a shortcut switched tabs.
        std::function<void()> showMainWindow;
    };
    static Services sharedServices();

    static inline const QString kProfileCaption =
        QStringLiteral("After Apply Quiet, click OK. In Device Management, double-click Kelvo "
                       "Quiet to review and install it.");
    static inline const QString kSignedProfile = QStringLiteral("Signed Kelvo Quiet profile");
    static inline const QString kUnsignedProfile = QStringLiteral(
        "Custom profile · Unsigned. Choose Recommended or Extreme for a signed profile.");
    static inline const QString kClosingNote = QStringLiteral(
        "Restore keeps later preference changes. To remove restrictions, remove Kelvo Quiet "
        "under System Settings → General → Device Management.");

    QuietView(QuietController &controller, AppState &state, QWidget *parent = nullptr,
              Services services = sharedServices());

    // Answers the controller's alerts instead of a message box (tests).
    void setConfirm(QuietController::Confirm confirm) { m_confirm = std::move(confirm); }

    QuietController &controller() const { return m_controller; }
    // The category whose options sheet is open.
    std::optional<QuietCategory> active() const { return m_active; }
    bool maintenance() const { return m_maintenance; }
    std::optional<QuietCategory> hovered() const { return m_hovered; }
    bool reduced() const;

    QuietSelectionRing *ring() const { return m_ring; }
    QuietPresetChip *chip(QuietPreset preset) const;
    QuietCategoryCard *card(QuietCategory category) const;
    const QList<QuietShortcutCard *> &shortcuts() const { return m_shortcuts; }
    QWidget *column() const { return m_column; }
    QuietOptionsSheet *optionsSheet() const { return m_optionsSheet; }
    QDialog *maintenanceSheet() const { return m_maintenanceSheet; }

    // Opens the category's options, as clicking its card does.
    void openOptions(QuietCategory category);
    void openMaintenance();

    void refresh();

private:
    QWidget *buildHeader();
    QWidget *buildMainCard();
    QWidget *buildProfileCard();
    void addSection(const QString &title, const QString &description, bool profile);
    QWidget *buildShortcuts();
    QWidget *buildClosingNote();
    QWidget *grid(const QList<QWidget *> &cells);
    void setHovered(QuietCategory category, bool hovered);
    void applyHover();
    void presentMaintenance();
    void run(bool undo);
    bool ask(const QuietController::Question &question);

    QuietController &m_controller;
    AppState &m_state;
    Services m_services;
    QuietController::Confirm m_confirm;

    std::optional<QuietCategory> m_active;
    bool m_maintenance = false;
    std::optional<QuietCategory> m_hovered;

    QScrollArea *m_scroll;
    QWidget *m_column;
    BorderedButton *m_maintenanceButton = nullptr;
    QuietSelectionRing *m_ring = nullptr;
    QList<QuietPresetChip *> m_chips;
    PlainTextButton *m_clear = nullptr;
    ThemedLabel *m_status = nullptr;
    PrimaryKelvoButton *m_apply = nullptr;
    PlainTextButton *m_restore = nullptr;
    SweepCheckbox *m_include = nullptr;
    BorderedButton *m_deviceManagement = nullptr;
    SymbolLabel *m_profileKind = nullptr;
    ThemedLabel *m_profileCaption = nullptr;
    QList<QuietCategoryCard *> m_cards;
    QList<QuietShortcutCard *> m_shortcuts;
    QPointer<QuietOptionsSheet> m_optionsSheet;
    QPointer<QDialog> m_maintenanceSheet;
    bool m_maintenanceShowsReview = false;
};

} // namespace kelvo
