/*
 * Starts the program and decides what this process becomes. It sets up the application, then
 * leaves early for an unwanted start at boot, passes its request on when another instance is
 * already primary, or ends when a link leaves no user to invite. Otherwise it installs the
 * callbacks by which the views reach sharing, search and dialogs, opens the network and runs the
 * event loop. app.init() comes before the first use of the application's network.
 */
#include <QAction>
#include <QLoggingCategory>
#include <cstdlib>
#include <ctime>

#include "KActionList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkSearch.h"
#include "KSearch.h"
#include "KSearchItemModel.h"
#include "KSharedItemModel.h"
#include "KSystemTray.h"
#include "utils/singleapp/SingleappManager.h"
#include "views/WDebugDialog.h"
#include "views/WFolders.h"
#include "views/WFusionStyle.h"
#include "views/WNetworkWindow.h"
#include "views/WOpenNetwork.h"
#include "views/WOptionContainer.h"
#include "views/WSharedFolderEdit.h"
#include "views/WWindowTitle.h"
#include "views/plugged.h"

namespace {
const QString STARTUP = QStringLiteral("-system:startup");
const QString QUIT = QStringLiteral("-system:quit");
const QString LINK_SCHEME = QStringLiteral("quillmesh://");

// A link is the whole argument list when its first entry has the scheme: the desktop may have
// split the link at its blanks.
QString linkOf(const QStringList& arguments)
{
    // A link split into two entries is joined again with one blank; everything after the link
    // counts as part of it, and a link in a later place is not recognised.
    if (!arguments.isEmpty() && arguments.first().startsWith(LINK_SCHEME))
        return arguments.join(u' ');
    return QString();
}

void handToPrimary(utils::SingleappManager& guard, const QStringList& arguments, const QString& link)
{
    // Quit wins over a link, and a link over the plain activation.
    if (arguments.contains(QUIT)) {
        qDebug() << "Send EXIT to primary";
        guard.exitPrimary();
    } else if (!link.isEmpty()) {
        qDebug().noquote() << "Send URL to primary" << link;
        guard.sendUrlToPrimary(link);
    } else {
        qDebug() << "Send the ACTIVATE to primary";
        guard.activatePrimary();
    }
    qDebug() << "Secondary is quitting";
}
} // namespace

int main(int argc, char* argv[])
{
    std::srand(unsigned(std::time(nullptr)));
    // The terminal gets warnings and worse. QT_LOGGING_RULES shows more ("*.debug=true", or one
    // category such as "conn.debug=true"): its rules are applied after these.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    // Set before the application exists, as Qt advises, and owned by it from then on.
    QApplication::setStyle(new WFusionStyle);
    KMain app(argc, argv);
    app.init();

    QStringList arguments = app.arguments();
    // Drops the program name, so that linkOf finds a link in first place.
    arguments.removeFirst();
    const bool startup = arguments.contains(STARTUP);
    // Tested before the guard is made, so a declined boot start sends nothing to a running
    // primary.
    if (startup && !app.connectAtBoot)
        return 0;
    const QString link = linkOf(arguments);

    utils::SingleappManager guard;
    // Queued, so a request that arrives early waits for the event loop instead of running in the
    // middle of the setup.
    QObject::connect(&guard, &utils::SingleappManager::activateMsg, aOpen, &QAction::trigger, Qt::QueuedConnection);
    QObject::connect(&guard, &utils::SingleappManager::exitMsg, aQuit, &QAction::trigger, Qt::QueuedConnection);
    QObject::connect(&guard, &utils::SingleappManager::followUrlMsg, app.network, &KNetwork::inviteUserAtConnect,
                     Qt::QueuedConnection);
    if (guard.isSecondary()) {
        handToPrimary(guard, arguments, link);
        return 0;
    }
    if (!link.isEmpty()) {
        app.network->inviteUserAtConnect(link);
        if (!app.network->hasUserToInviteAtConnect())
            return 0;
    }
    WFolders::Sharing sharing;
    sharing.sharedItemModel = [](QObject* parent) -> KItemModel* {
        auto* model = new KSharedItemModel(parent);
        // The share views' dialogs open over the main window.
        QObject::connect(model, &KSharedItemModel::shareNewFolderRequested, model,
                         [] { WSharedFolderEdit::createSharedFolder(App->network->networkWindow()); });
        // Queued: the drop has ended before the editor's questions run their own event loop.
        QObject::connect(
            model, &KSharedItemModel::createSharedFolderRequested, model,
            [](const QString& path) { WSharedFolderEdit::createSharedFolder(path, App->network->networkWindow()); },
            Qt::QueuedConnection);
        return model;
    };
    sharing.searchModel = [](QObject* parent) -> KItemModel* { return new KSearchItemModel(parent); };
    sharing.search = [](const QString& text, const QString& path) {
        KNetworkSearch* hub = App->network->networkSearch();
        // The path returned is the key by which the two callbacks below find the search again;
        // without a hub or a search it is empty.
        const KSearch* search = hub ? hub->search(text, path) : nullptr;
        return search ? search->path() : QString();
    };
    sharing.searchText = [](const QString& path) {
        const KNetworkSearch* hub = App->network->networkSearch();
        const KSearch* search = hub ? hub->searchFromPath(path) : nullptr;
        return search ? search->text() : QString();
    };
    sharing.searchLocation = [](const QString& path) {
        const KNetworkSearch* hub = App->network->networkSearch();
        const KSearch* search = hub ? hub->searchFromPath(path) : nullptr;
        return search ? search->location() : QString();
    };
    WFolders::setSharing(sharing);
    const auto showOptions = [](QWidget* parent) { WOptionContainer::showOptions(parent, OPTIONTYPE_GENERAL); };
    views::plugged<WNetworkWindow::Dialogs>().options = showOptions;
    WWindowTitle::setDialogs({showOptions, [](QWidget* parent) { (new WDebugDialog(parent))->show(); }});
    // Local to main, so it lasts until exec() returns and goes before guard and app.
    KSystemTray tray(app.network);
    // A plain start passes false and true, a start with a link true and true, a start at boot true
    // and false.
    WOpenNetwork::openNetwork(!link.isEmpty() || startup, !startup, nullptr);
    return app.exec();
}
