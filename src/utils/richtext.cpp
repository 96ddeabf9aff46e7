/*
 * Escapes the text and wraps it in a rich-text paragraph; empty stays empty.
 */
#include "utils/richtext.h"

namespace utils {
QString plainToolTip(const QString& text)
{
    if (text.isEmpty())
        return text;
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}
} // namespace utils
