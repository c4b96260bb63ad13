#pragma once

#include <QApplication>
#include <QMessageBox>

namespace kelvo::test {

// The alert a control put up to say why it could not act, if one is on show.
inline QMessageBox *shownNotice()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            return box;
    return nullptr;
}

} // namespace kelvo::test
