#pragma once

#include <QDialog>

namespace kelvo {

class AppState;
class EmptyEngineCard;

// The maintenance sheet while the engine is missing: the engine set-up card and Close.
// 540 wide, as tall as its content.
class QuietEngineSetupSheet : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kWidth = 540;
    static inline const QString kMessage =
        QStringLiteral("Set up the Kelvo engine to preview maintenance.");

    explicit QuietEngineSetupSheet(AppState &state, QWidget *parent = nullptr);

    EmptyEngineCard *card() const { return m_card; }

private:
    EmptyEngineCard *m_card;
};

} // namespace kelvo
