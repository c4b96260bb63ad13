#pragma once

#include <QString>

namespace kelvo {

// A tooltip text that shows `text` as written, never as markup: every tooltip that can carry
// outside text (engine output, names, paths, web replies) goes through it.
QString plainToolTip(const QString &text);

} // namespace kelvo
