/*
 * Creates the program's actions once and gives them out by id, and carries out the global ones:
 * open, sign out, quit and show downloads. Two tables indexed by action id supply names, texts,
 * icons and shortcuts. Triggering an item action leads through emit_actionTriggered to the
 * actionTriggered signal with the id stored in the action. The constructor also registers the
 * factories and dialogs that other windows use, so App->network must exist before it runs. Signing
 * out and quitting share signOutThen, which runs a follow-up step once the session has ended.
 */
#include "KActionList.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QUrl>

#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTraffic.h"
#include "KUser.h"
#include "KUserDelegate.h"
#include "KUserModel.h"
#include "debug/WDevelopperDialog.h"
#include "utils/assert_log.h"
#include "utils/log.h"
#include "views/WAnswerInvitations.h"
#include "views/WChat.h"
#include "views/WCloseNetwork.h"
#include "views/WCountDown.h"
#include "views/WError.h"
#include "views/WInviteUser.h"
#include "views/WNetworkUsers.h"
#include "views/WNetworkWindow.h"
#include "views/WObjectPage.h"
#include "views/WOpenNetwork.h"
#include "views/WProfile.h"
#include "views/WTraffics.h"
#include "views/WUsers.h"
#include "views/plugged.h"

// These four are null until the KActionList constructor fills them, and they are owned by that
// object. Being global, they can be used from lambdas without captures, as the sign-out step does
// with aOpen.
QAction* aOpen = nullptr;
QAction* aCloseNetwork = nullptr;
QAction* aQuit = nullptr;
QAction* aOpenDownloadsFolder = nullptr;

namespace {
// Turns each entry of the id list into its name as text, so the names follow the order of the list
// by construction.
#define QUILLMESH_ACTION_NAME(name) #name,
const char* const ACTION_NAMES[] = {QUILLMESH_ITEM_ACTIONS(QUILLMESH_ACTION_NAME)};
#undef QUILLMESH_ACTION_NAME
// Guards actionName(), which indexes the array with any id below ITEMACTION_LAST.
static_assert(std::size(ACTION_NAMES) == ITEMACTION_LAST);

// An action's icon: a resource picture, or (without one) the composed contact icon of a kind and
// a presence.
struct ActionEntry {
    // The untranslated source text; tr() is applied when the action is created.
    const char* text;
    // Null means that the two contact fields below choose the icon; otherwise those fields are not
    // read.
    const char* icon;
    int contactKind;
    int contactPresence;
    // Gives the action the Delete key as shortcut. Several actions carry it, which works because
    // the constructor limits each shortcut to the widget holding the action.
    bool deleteKey;
};

// Only fills the contact kind of entries with a picture; entryIcon() decides by the icon pointer
// and does not compare with this value.
constexpr int NO_CONTACT = -1;
constexpr bool DEL = true;

// The texts are written out at each entry so that the translation tools find them.
#define A(text, icon, del) {text, icon, NO_CONTACT, 0, del}
// The null icon is what sends entryIcon() to the composed contact icon.
#define C(text, kind, presence, del) {text, nullptr, kind, presence, del}
// The position of an entry is its action id: the sixth entry, "Delete", belongs to id 5. A new
// action must therefore be inserted here at the same place as in the id list, or the texts and
// icons of those after it shift to the wrong ids.
const ActionEntry ACTIONS[] = {
    A(QT_TRANSLATE_NOOP("KActionList", "Open with shell"), ":/actions/open", false),
    A(QT_TRANSLATE_NOOP("KActionList", "Go to his location"), ":/actions/gotolocation.png", false),
    A(QT_TRANSLATE_NOOP("KActionList", "Share on Facebook"), ":/actions/facebook", false),
    A(QT_TRANSLATE_NOOP("KActionList", "Parent folder"), ":/actions/parentfolder", false),
    A(QT_TRANSLATE_NOOP("KActionList", "Browse folder"), ":/actions/browse.png", false),
    A(QT_TRANSLATE_NOOP("KActionList", "Delete"), ":/actions/delete.png", DEL),
    A(QT_TRANSLATE_NOOP("KActionList", "Rename"), ":/actions/rename.png", false),
    A(QT_TRANSLATE_NOOP("KActionList", "Customize"), ":/actions/customize", false),
    A(QT_TRANSLATE_NOOP("KActionList", "Start download"), ":/actions/download", false),
    A(QT_TRANSLATE_NOOP("KActionList", "Modify shared folder"), ":/actions/editfolder", false),
    A(QT_TRANSLATE_NOOP("KActionList", "Set as folder thumbnail"), ":/actions/setasfolderthumbnail", false),
    A(QT_TRANSLATE_NOOP("KActionList", "Unshare folder"), ":/actions/delete.png", DEL),
    A(QT_TRANSLATE_NOOP("KActionList", "Rename my device"), ":/actions/rename.png", false),
    A(QT_TRANSLATE_NOOP("KActionList", "Share new folder"), ":/actions/createcontainer.png", false),
    A(QT_TRANSLATE_NOOP("KActionList", "Create new directory"), ":/actions/createcontainer.png", false),
    A(QT_TRANSLATE_NOOP("KActionList", "Upload files"), ":/actions/uploadobject", false),
    A(QT_TRANSLATE_NOOP("KActionList", "Pause upload"), ":/actions/pauseupload", false),
    A(QT_TRANSLATE_NOOP("KActionList", "Resume upload"), ":/actions/resumeupload", false),
    A(QT_TRANSLATE_NOOP("KActionList", "Delete upload"), ":/actions/delete.png", DEL),
    A(QT_TRANSLATE_NOOP("KActionList", "Pause download"), ":/actions/pausedownload", false),
    A(QT_TRANSLATE_NOOP("KActionList", "Resume download"), ":/actions/resumedownload", false),
    A(QT_TRANSLATE_NOOP("KActionList", "Delete download"), ":/actions/delete.png", DEL),
    A(QT_TRANSLATE_NOOP("KActionList", "Play download"), ":/actions/play.png", false),
    A(QT_TRANSLATE_NOOP("KActionList", "Upload now"), ":/actions/resumeupload", false),
    A(QT_TRANSLATE_NOOP("KActionList", "Shutdown computer when transfer is completed"), ":/actions/shutdownatend.png", false),
    A(QT_TRANSLATE_NOOP("KActionList", "Cancel shutdown"), ":/actions/cancelshutdownatend.png", false),
    A(QT_TRANSLATE_NOOP("KActionList", "Pause transfers"), ":/actions/pausedownload", false),
    A(QT_TRANSLATE_NOOP("KActionList", "Resume transfers"), ":/actions/resumedownload", false),
    A(QT_TRANSLATE_NOOP("KActionList", "Delete transfers"), ":/actions/delete.png", DEL),
    A(QT_TRANSLATE_NOOP("KActionList", "Add new contact into the category"), ":/actions/inviteuser.png", false),
    A(QT_TRANSLATE_NOOP("KActionList", "Edit category"), ":/actions/rename.png", false),
    A(QT_TRANSLATE_NOOP("KActionList", "Delete category"), ":/actions/delete.png", false),
    A(QT_TRANSLATE_NOOP("KActionList", "Accept all invitations"), ":/actions/acceptuser.png", false),
    C(QT_TRANSLATE_NOOP("KActionList", "Refuse all invitations"), KUser::ICON_REFUSED, KUser::PRESENCE_UNCONNECTED, false),
    A(QT_TRANSLATE_NOOP("KActionList", "Add new contact into the community"), ":/actions/inviteuser.png", false),
    A(QT_TRANSLATE_NOOP("KActionList", "Edit community"), ":/actions/rename.png", false),
    A(QT_TRANSLATE_NOOP("KActionList", "Delete community"), ":/actions/delete.png", DEL),
    A(QT_TRANSLATE_NOOP("KActionList", "Leave community"), ":/actions/delete.png", DEL),
    A(QT_TRANSLATE_NOOP("KActionList", "Cancel invitation"), ":/actions/delete.png", DEL),
    C(QT_TRANSLATE_NOOP("KActionList", "View user"), KUser::ICON_CONTACT, KUser::PRESENCE_NONE, false),
    A(QT_TRANSLATE_NOOP("KActionList", "Browse folders"), ":/actions/browse.png", false),
    A(QT_TRANSLATE_NOOP("KActionList", "Send message"), ":/actions/sendmessage.png", false),
    A(QT_TRANSLATE_NOOP("KActionList", "Edit my profile"), ":/actions/editmydetails", false),
    A(QT_TRANSLATE_NOOP("KActionList", "Edit my message"), ":/actions/editmydetails", false),
    A(QT_TRANSLATE_NOOP("KActionList", "Rename user"), ":/actions/rename.png", false),
    A(QT_TRANSLATE_NOOP("KActionList", "Edit note"), ":/actions/editdetails.png", false),
    A(QT_TRANSLATE_NOOP("KActionList", "Delete user"), ":/actions/delete.png", DEL),
    A(QT_TRANSLATE_NOOP("KActionList", "Accept invitation"), ":/actions/acceptuser.png", false),
    C(QT_TRANSLATE_NOOP("KActionList", "Refuse invitation"), KUser::ICON_REFUSED, KUser::PRESENCE_UNCONNECTED, DEL),
    A(QT_TRANSLATE_NOOP("KActionList", "Cancel banishment"), ":/actions/delete.png", DEL),
    A(QT_TRANSLATE_NOOP("KActionList", "Remove invitation"), ":/actions/delete.png", DEL),
    A(QT_TRANSLATE_NOOP("KActionList", "Invite again the user"), ":/actions/inviteuser.png", false),
    A(QT_TRANSLATE_NOOP("KActionList", "Modify the invitation"), ":/actions/rename.png", false),
    A(QT_TRANSLATE_NOOP("KActionList", "Accept invitations"), ":/actions/acceptuser.png", false),
    C(QT_TRANSLATE_NOOP("KActionList", "Refuse invitations"), KUser::ICON_REFUSED, KUser::PRESENCE_UNCONNECTED, DEL),
    A(QT_TRANSLATE_NOOP("KActionList", "Delete users"), ":/actions/delete.png", DEL),
};
#undef A
#undef C
// Catches an entry that was forgotten or added twice, but not two entries in the wrong order,
// since only the count is compared.
static_assert(std::size(ACTIONS) == ITEMACTION_LAST);

// A picture the resources do not hold gives no icon rather than an empty one.
QIcon resourceIcon(const char* path)
{
    const QString file = QString::fromLatin1(path);
    return QFile::exists(file) ? QIcon(file) : QIcon();
}

// Returns the picture of the entry, which may be a null icon if the resource is absent, or else
// the contact icon composed from kind and presence.
QIcon entryIcon(const ActionEntry& entry)
{
    if (entry.icon)
        return resourceIcon(entry.icon);
    return KUser::iconForUser(entry.contactKind, entry.contactPresence, USERGENDER_MALE);
}
} // namespace

// Builds the global actions first, then connects the views and session signals, and creates the
// item actions from the table last. All actions are children of this object and live as long as it
// does.
KActionList::KActionList(QObject* parent)
    : QObject(parent)
{
    aQuit = new QAction(resourceIcon(":/actions/quit.png"), tr("Quit"), this);
    aQuit->setMenuRole(QAction::QuitRole);
    connect(aQuit, &QAction::triggered, this, &KActionList::on_aQuit_triggered);
    aOpen = new QAction(tr("Open ${PRODUCTNAME}"), this);
    connect(aOpen, &QAction::triggered, this, &KActionList::on_aOpen_triggered);
    // Signing out is offered only while signed in.
    aCloseNetwork = new QAction(tr("Disconnect"), this);
    // Keeps the action in step with the session from here on; the initial state is set separately
    // below, because the signal reports changes only.
    connect(App->network, &KNetwork::openedChanged, aCloseNetwork, &QAction::setEnabled);
    connect(aCloseNetwork, &QAction::triggered, this, &KActionList::on_aCloseNetwork_triggered);
    // The contact views that the main window shows and opens.
    WObjectPage::setPageFactory(PAGE_PROFILE, []() -> WPageTab* { return new WProfile(nullptr); });
    // Page factories are stored as functions, so a page is built only when its window asks for it;
    // the page is created without a parent.
    WObjectPage::setPageFactory(PAGE_TRAFFICS, []() -> WPageTab* { return new WTraffics(nullptr); });
    // The countdown before the computer shuts down at the end of the transfers marked for it.
    connect(App->network, &KNetwork::opened, this, [] {
        // The scheduler is fetched when the session opens, because it belongs to the session. With
        // it as context, the inner connection ends when it is destroyed.
        KNetworkTraffic* traffic = App->network->networkTraffic();
        connect(traffic, &KNetworkTraffic::shutdownRequested, traffic, [] {
            auto* countDown = new WCountDown(nullptr);
            // The computer is shut down only if the countdown dialog is accepted; rejecting it
            // leads to nothing here.
            connect(countDown, &QDialog::accepted, App, &KMain::shutdownOperatingSystem);
            countDown->show();
        });
    });
    WObjectPage::setPageFactory(PAGE_CHAT, []() -> WPageTab* { return new WChat(nullptr); });
    WNetworkWindow::setContactsPaneFactory([](KNetwork* network, QWidget* parent) -> QWidget* { return new WNetworkUsers(network, parent); });
    // Fills in functions that the network window calls, which lets it open these dialogs without
    // naming their classes.
    views::plugged<WNetworkWindow::Dialogs>().inviteUser = [](QWidget* parent) {
        (new WInviteUser(nullptr, QString(), QString(), parent))->show();
    };
    // Modal, but shown without a nested event loop: the session may close the window under it.
    views::plugged<WNetworkWindow::Dialogs>().debug = [](QWidget* parent) {
        auto* dialog = new WDevelopperDialog(parent);
        // Without a nested loop nobody waits for the dialog to finish, so it has to delete itself
        // when closed.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->show();
    };
    // Gives the user views their model and delegate as factories; each created object belongs to
    // the parent passed in.
    WUsers::setUserModels({[](QObject* parent) -> KItemModel* { return new KUserModel(parent); },
                           [](QObject* parent) -> QStyledItemDelegate* { return new KUserDelegate(parent); }});
    // What a start-up link asked for, once signed in.
    connect(App->network, &KNetwork::inviteUserRequested, this, [](const QString& userName, const QString& message) {
        (new WInviteUser(nullptr, userName, message, App->network->networkWindow()))->show();
    });
    // The invitation is answered in the same dialog as elsewhere, here with a list holding just
    // the one user.
    connect(App->network, &KNetwork::acceptInvitationRequested, this, [](KUser* user) {
        (new WAnswerInvitations(QStringLiteral("AcceptUsers"), {user}, nullptr, App->network->networkWindow()))->show();
    });
    // No session is open yet at this point, and no change signal has arrived to say so.
    aCloseNetwork->setEnabled(false);
    aOpenDownloadsFolder = new QAction(resourceIcon(":/largeactions/downloads"), tr("Downloads"), this);
    aOpenDownloadsFolder->setToolTip(tr("Show downloads folder with explorer"));
    connect(aOpenDownloadsFolder, &QAction::triggered, this, &KActionList::on_aOpenDownloadsFolder_triggered);

    // Sized before filling, so that _actions can be indexed by id and action() can check its range
    // against the size.
    _actions.resize(ITEMACTION_LAST);
    for (int id = 0; id < ITEMACTION_LAST; ++id) {
        const ActionEntry& entry = ACTIONS[id];
        auto* action = new QAction(entryIcon(entry), tr(entry.text), this);
        if (entry.deleteKey)
            action->setShortcut(QKeySequence::Delete);
        _actions[id] = action;
    }
    // Gives every item action its id, its shortcut scope and its connection. The id must be stored
    // as data because emit_actionTriggered() has nothing else to tell the actions apart.
    for (int id = 0; id < ITEMACTION_LAST; ++id) {
        QAction* action = _actions.at(id);
        ASSERT_LOG_AS(action, "_actions[i]");
        if (!action)
            continue;
        action->setData(id);
        // The Delete key acts only inside the view that carries the action.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, &KActionList::emit_actionTriggered);
    }
}

// Gives a readable name for the log. The end marker has a name of its own, and any other value
// outside the table comes back as its number, such as "-1" for -1.
QString KActionList::actionName(int id)
{
    if (id >= 0 && id < ITEMACTION_LAST)
        return QString::fromLatin1(ACTION_NAMES[id]);
    if (id == ITEMACTION_LAST)
        return QStringLiteral("ITEMACTION_LAST");
    return QString::number(id);
}

// Returns the shared action, still owned by this object, or null for an id outside the table.
// Callers must not delete it; a change to it shows wherever it is used.
QAction* KActionList::action(int id) const
{
    return id >= 0 && id < _actions.size() ? _actions.at(id) : nullptr;
}

// Makes a separate action with the look, shortcuts and id of the shared one, owned by the given
// parent. The copy is not connected to actionTriggered here: whoever creates it has to handle its
// trigger. An unknown id is logged and gives null.
QAction* KActionList::createAction(int id, QObject* parent) const
{
    const QAction* model = action(id);
    ASSERT_LOG(model);
    if (!model)
        return nullptr;
    auto* copy = new QAction(model->icon(), model->text(), parent);
    // The shortcut scope is copied too; with the default window-wide scope, several actions on the
    // Delete key would become ambiguous.
    copy->setShortcutContext(model->shortcutContext());
    copy->setShortcuts(model->shortcuts());
    copy->setData(id);
    return copy;
}

// One slot serves all item actions and finds the triggered one through sender(), so it works only
// when invoked by a signal; a direct call does nothing.
void KActionList::emit_actionTriggered()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (!action)
        return;
    const int id = action->data().toInt();
    qCInfo(utils::log::action).noquote() << actionName(id);
    emit actionTriggered(id);
}

// While closed or closing it starts the sign-in. In the other states it brings back the main
// window if there is one, and otherwise does nothing.
void KActionList::on_aOpen_triggered()
{
    // Signing in: the sign-in dialog already shows it. Signed in: the main window comes back.
    if (KNetwork::state() == NETWORK_CLOSED || KNetwork::state() == NETWORK_CLOSING)
        WOpenNetwork::openNetwork(false, true, nullptr);
    else if (WNetworkWindow* window = App->network->networkWindow())
        window->restoreAndActivate();
}

void KActionList::on_aCloseNetwork_triggered()
{
    // The sign-in dialog comes back once the user has signed out.
    signOutThen([] { aOpen->trigger(); });
}

// Starts a sign-out that the user can watch, and runs the given step after the dialog is
// destroyed. Returns false without doing anything unless the session is fully open, which leaves
// the other states to signOutThen().
bool KActionList::signOutWithDialog(void (*then)())
{
    if (KNetwork::state() != NETWORK_OPENED)
        return false;
    // The dialog shows the sign-out and goes when it is over (or is closed earlier).
    auto* dialog = new WCloseNetwork(nullptr);
    // Queued, so that the step runs from the event loop and not inside the dialog's destructor.
    connect(dialog, &QObject::destroyed, this, then, Qt::QueuedConnection);
    return true;
}

void KActionList::on_aQuit_triggered()
{
    // exit(), not quit(): quit() first asks every window to close, and a dialog still showing (a
    // question, one fading out) refuses, which would leave the program running.
    if (KNetwork::state() == NETWORK_CLOSED) {
        // With no session there is nothing to sign out from, so the program can end at once.
        QCoreApplication::exit(0);
        return;
    }
    // The service hears of the sign-out (with the transfer totals) before the program ends.
    signOutThen([] { QCoreApplication::exit(0); });
}

// Does nothing without a session, since the path of the folder comes from the session's scheduler.
void KActionList::on_aOpenDownloadsFolder_triggered()
{
    KNetworkTraffic* traffic = App->network->networkTraffic();
    if (!traffic)
        return;
    // Before the first download the folder may not be there yet; the desktop opens it all the same.
    QDir().mkpath(traffic->downloadPath());
    WError::openUrl(QUrl::fromLocalFile(traffic->downloadPath()), App->network->networkWindow());
}

// Runs the given step once the session has ended, whatever state it starts from. An open session
// goes through the dialog and a closed one runs the step at once. A session still opening is
// cancelled, and one already closing is simply waited for. The step is a plain function pointer,
// so the lambdas passed in cannot capture anything.
void KActionList::signOutThen(void (*then)())
{
    if (signOutWithDialog(then))
        return;
    // Reached only when the dialog was not used, that is, when the session was not fully open.
    KNetwork* network = App->network;
    if (KNetwork::state() == NETWORK_CLOSED) {
        then();
        return;
    }
    // Queued, so that `then` runs once the session's objects are gone.
    connect(network, &KNetwork::closed, this, then,
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    if (KNetwork::state() == NETWORK_OPENED)
        network->close();
    else if (KNetwork::state() == NETWORK_OPENING)
        network->cancelOpen();
}
