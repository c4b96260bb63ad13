#pragma once

#include <QFileDialog>

#include <optional>

namespace kelvo {

// The "Add app…" chooser of the startup pane: a file dialog that starts in the Applications
// folder, accepts only a folder whose name ends in ".app" (an app bundle is a plain folder
// here) and names its button "Add to list".
class LoginAppDialog : public QFileDialog
{
    Q_OBJECT

public:
    explicit LoginAppDialog(QWidget *parent = nullptr);

    // Shows the dialog modally; the chosen bundle's path, or nothing when cancelled.
    static std::optional<QString> choose(QWidget *parent);

    void accept() override;
};

} // namespace kelvo
