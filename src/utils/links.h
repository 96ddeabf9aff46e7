#pragma once
// Links found in text from elsewhere (the news, contacts' custom pages) leave the program only
// through an allow-list.
class QUrl;

namespace utils {
// http and https go to the desktop's browser, the product's own links to the program's own
// handler; anything else (local files, other programs' schemes) is refused. True when opened.
bool openAllowedLink(const QUrl& url);
} // namespace utils
