/*
 * Registers itself as Qt's handler for three URL schemes, so that a link opened through
 * QDesktopServices is appended to a list instead.
 */
#include "OpenedUrls.h"

#include <QDesktopServices>

namespace {
const char* const SCHEMES[] = {"http", "https", "file"};
}

OpenedUrls::OpenedUrls()
{
    for (const char* scheme : SCHEMES)
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
}

OpenedUrls::~OpenedUrls()
{
    for (const char* scheme : SCHEMES)
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

void OpenedUrls::open(const QUrl& url)
{
    urls.append(url);
}
