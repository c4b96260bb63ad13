/*
 * Escapes text into rich-text paragraphs, so markup characters appear literally.
 */
#include "design/PlainToolTip.h"

#include <QTextDocument>

namespace kelvo {

QString plainToolTip(const QString &text)
{
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

} // namespace kelvo
