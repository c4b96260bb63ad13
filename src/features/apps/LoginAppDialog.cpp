#include "features/apps/LoginAppDialog.h"

#include "platform/SystemTools.h"

namespace kelvo {
namespace {

bool isAppBundle(const QString &path)
{
    QString name = path;
    while (name.endsWith(QLatin1Char('/')) && name.size() > 1) {
        name.chop(1);
    }
    return name.endsWith(QLatin1String(".app")) && QFileInfo(name).isDir();
}

} // namespace

LoginAppDialog::LoginAppDialog(QWidget *parent) : QFileDialog(parent)
{
    // Qt's own dialog: the platform's would not know what an app bundle is here.
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::Directory);
    setOption(QFileDialog::ShowDirsOnly);
    setDirectory(SystemPaths::path(QStringLiteral("/Applications")));
    setLabelText(QFileDialog::Accept, QStringLiteral("Add to list"));
    setWindowTitle(QStringLiteral("Add app"));
}

std::optional<QString> LoginAppDialog::choose(QWidget *parent)
{
    LoginAppDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().first();
}

void LoginAppDialog::accept()
{
    const QStringList chosen = selectedFiles();
    // Anything but one app bundle keeps the dialog open, as a folder that is not one would.
    if (chosen.size() != 1 || !isAppBundle(chosen.first())) {
        return;
    }
    QFileDialog::accept();
}

} // namespace kelvo
