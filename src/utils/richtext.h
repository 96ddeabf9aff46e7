#pragma once
// Text from other people (names, messages, file names) that ends up where Qt may read rich text.

#include <QString>

namespace utils {
// A tool tip that shows `text` as it is: tool tips take any text with a tag for rich text, so the
// text is escaped and marked as rich text, on one line as a plain tool tip would be.
QString plainToolTip(const QString& text);
} // namespace utils
