/*
 * Chooses a link's handler by its scheme; a refusal logs the scheme alone, not the link.
 */
#include "utils/links.h"

#include <QDesktopServices>
#include <QUrl>

#include "KMain.h"
#include "KNetwork.h"
#include "utils/log.h"

namespace utils {
bool openAllowedLink(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return QDesktopServices::openUrl(url);
    // Without App or its network, this scheme too falls through to the refusal.
    if (scheme == QLatin1String("quillmesh") && App && App->network) {
        App->network->inviteUserAtConnect(url.toString());
        return true;
    }
    qCInfo(log::action) << "link refused, scheme" << scheme;
    return false;
}
} // namespace utils
