/*
 * Runs one text search among connected contacts and gathers what they report. The constructor
 * turns a location into a list of contacts, sends the same pattern to each of their connected
 * computers and starts a time limit; addItem() then collects the reported items. Contacts and
 * computers still awaited sit in two lists that shrink as end marks or disconnections come in, and
 * an empty contact list ends the search, as the time limit does. Changes to the results are
 * signalled both before and after they happen, so that a model can keep its rows in step.
 */
#include "KSearch.h"

#include <QTimer>
#include <algorithm>

#include "KGroup.h"
#include "KItemModel.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkSearch.h"
#include "KShareTaskQueue.h"
#include "KShareTaskSearchItems.h"
#include "KSharePath.h"
#include "KSharedItem.h"
#include "KUserAccepted.h"
#include "KUserAcceptedList.h"
#include "KUserAcceptedSet.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "KUserSet.h"
#include "KUserShare.h"
#include "net/KUserConnection.h"
#include "net/messageTypes.h"
#include "utils/assert_log.h"

int KSearch::nextId = 1;

namespace {
const QString SEARCH_SCHEME = QStringLiteral("search://");

// A group without a set of connected users counts as having no connected members.
QList<KUserAccepted*> connectedMembers(const KGroup* group)
{
    return group->connectedUsers() ? group->connectedUsers()->users() : QList<KUserAccepted*>();
}
} // namespace

KSearch::KSearch(const QString& text, const QString& location, KNetworkSearch* hub)
    : QObject(hub)
    , _id(nextId++)
    , _location(location)
    , _text(text)
{
    // The view path of an earlier search is replaced by the location that search had, so the code
    // below only has to deal with navigation paths.
    if (const KSearch* earlier = hub->searchFromPath(location))
        _location = earlier->location();
    ASSERT_LOG_AS(_location.startsWith(FOLDERS_SCHEME), "_location.startsWith(scheme)");
    QStringList rest;
    KObject* object = _location.startsWith(FOLDERS_SCHEME) ? KNetwork::objectFromPath(_location, &rest) : nullptr;
    QList<KUserAccepted*> users;
    // A KGroup is kept out of this branch so that the next one can take its members. A set other
    // than the contacts leaves the list empty, and the search ends without asking anyone.
    if (auto* set = qobject_cast<KUserSet*>(object); set && !qobject_cast<KGroup*>(set)) {
        KUserList* list = App && App->network ? App->network->users() : nullptr;
        if (set->id() == KUserSet::USERSET_CONTACTS && list)
            users = list->acceptedList()->connectedUsers()->users();
    } else if (auto* group = qobject_cast<KGroup*>(object)) {
        users = connectedMembers(group);
    } else if (auto* user = qobject_cast<KUserAccepted*>(object);
               user && (user->isMe() || user->userType() == USERTYPE_ACCEPTED)) {
        if (user->isMe() && !user->connections()->isConnected())
            searchMyShares();
        if (user->connections()->isConnected())
            users.append(user);
        // Results name the computer by its id alone, where the view's path adds its name.
        if (!rest.isEmpty()) {
            _folder = KItemModel::sharedPathFromPath(_location);
            // With an empty _folder, addItem() would filter nothing and let in results from
            // outside the folder, so nobody is asked.
            if (_folder.isEmpty())
                users.clear();
        }
    }
    if (users.isEmpty()) {
        // Queued, so that searchFinished comes after the constructor has returned and its caller
        // has had a chance to connect.
        QMetaObject::invokeMethod(this, &KSearch::finishSearch, Qt::QueuedConnection);
        return;
    }
    ask(users);
    QTimer::singleShot(TIME_LIMIT, this, &KSearch::finishSearch);
}

KSearch::~KSearch()
{
    // Both loops walk copies because removeUser() and removeItem() shrink the members. Listeners
    // still hear of each contact and result that leaves.
    for (const QPointer<KUserAccepted>& user : QList<QPointer<KUserAccepted>>(_users)) {
        if (user)
            removeUser(user);
    }
    for (KSharedItem* item : QList<KSharedItem*>(_results))
        removeItem(item);
}

QString KSearch::patternFromText(const QString& text)
{
    // "red car" becomes "*red*car*". The copy is needed because replace() changes the string in
    // place.
    return u'*' + QString(text).replace(u' ', u'*') + u'*';
}

// Nothing of mine is reachable through another computer of mine: my own shares are searched
// here, and their results arrive from the task as share paths.
void KSearch::searchMyShares()
{
    KShareTaskQueue* queue = KUserShare::myTaskQueue();
    if (!queue)
        return;
    auto* task = new KShareTaskSearchItems(KUserMe::me(), nullptr, _id, patternFromText(_text));
    connect(task, &KShareTaskSearchItems::itemFound, this,
            [this](const QString& path) { addItem(KSharePath(path, nullptr)); });
    // The sender is the task and not a contact, so the cast in call_removeUser() gives null and
    // removeUser() just checks whether anybody is still awaited.
    connect(task, &KShareTaskSearchItems::searchFinished, this, &KSearch::call_removeUser);
    queue->enqueueTask(task);
}

void KSearch::ask(const QList<KUserAccepted*>& users)
{
    const QString pattern = patternFromText(_text);
    for (KUserAccepted* user : users) {
        _users.append(user);
        // Ids stay in this set when a contact is no longer awaited, so wasAsked() still recognises
        // a late answer.
        _askedIds.insert(user->id());
        connect(user, &KUserAccepted::disconnected, this, &KSearch::call_removeUser);
        for (KUserConnection* computer : user->connections()->connections()) {
            // A computer that gets no message must stay off the list, or its contact would remain
            // awaited until the time limit.
            if (!computer->isConnected())
                continue;
            _computers.append(computer);
            connect(computer, &KUserConnection::disconnected, this, &KSearch::call_removeComputer);
            computer->sendMessage(SEARCHMSG_SEARCHOBJECTS, qint32(_id), pattern);
        }
    }
}

bool KSearch::wasAsked(const KUserConnection* connection) const
{
    return connection && connection->user() && _askedIds.contains(connection->user()->id());
}

QString KSearch::place() const
{
    QString place = _location.mid(FOLDERS_SCHEME.size());
    while (place.split(u'/').size() < 3)
        place += QStringLiteral("/?");
    return place;
}

QString KSearch::path() const
{
    return SEARCH_SCHEME + place() + u'/' + QString::number(_id) + u':'
        + QObject::tr("Search results for \"%1\"").arg(_text);
}

void KSearch::addItem(const KSharePath& path)
{
    if (_results.size() >= MAX_RESULTS)
        return;
    KSharedItem* item = path.target();
    if (!item)
        return;
    if (!_folder.isEmpty()) {
        // The separator is part of the test so that a folder "docs" takes "docs" and "docs\a" but
        // not "docs2".
        const QString text = item->path();
        if (text != _folder && !text.startsWith(_folder + u'\\'))
            return;
    }
    if (_results.contains(item))
        return;
    // Must come before the append: KSearchItemModel takes the current row count as the row of the
    // new item.
    emit itemAboutToBeAdded(item);
    _results.append(item);
    connect(item, &KSharedItem::modified, this, &KSearch::emit_itemModified);
    // The results are plain pointers, so an item has to leave the list before it is destroyed.
    connect(item, &KSharedItem::aboutToBeDeleted, this, &KSearch::removeItem);
    emit itemAdded(item);
}

void KSearch::removeItem(KSharedItem* item)
{
    const qsizetype i = _results.indexOf(item);
    ASSERT_LOG(i >= 0);
    if (i < 0)
        return;
    // Sent while the item is still in the list, because the model looks up its row there.
    emit itemAboutToBeRemoved(item);
    disconnect(item, &KSharedItem::modified, this, &KSearch::emit_itemModified);
    disconnect(item, &KSharedItem::aboutToBeDeleted, this, &KSearch::removeItem);
    _results.removeAt(i);
    emit itemRemoved(item);
}

void KSearch::emit_itemModified()
{
    if (auto* item = qobject_cast<KSharedItem*>(sender()))
        emit itemModified(item);
}

void KSearch::call_removeUser()
{
    removeUser(qobject_cast<KUserAccepted*>(sender()));
}

void KSearch::call_removeComputer()
{
    removeComputer(qobject_cast<KUserConnection*>(sender()));
}

// Each computer of a contact searches its own shares and ends with its own mark: the contact has
// answered only once every computer asked has, or went.
void KSearch::removeComputer(KUserConnection* computer)
{
    // A second end mark, or one that comes after the search has finished, finds no entry and
    // changes nothing.
    if (!computer || !_computers.removeOne(computer))
        return;
    disconnect(computer, &KUserConnection::disconnected, this, &KSearch::call_removeComputer);
    KUserAccepted* user = computer->user();
    // With two computers asked, the first end mark still finds the other one here and the contact
    // stays; the second finds none and the contact goes.
    const bool awaited = std::any_of(_computers.cbegin(), _computers.cend(),
                                     [user](const QPointer<KUserConnection>& other) { return other && other->user() == user; });
    if (!awaited)
        removeUser(user);
}

void KSearch::forgetComputers(const KUserAccepted* user)
{
    _computers.removeIf([this, user](const QPointer<KUserConnection>& computer) {
        // An entry is kept only if its computer still exists and belongs to another user than the
        // one given. Entries whose computer was destroyed go on every call.
        if (computer && user && computer->user() != user)
            return false;
        if (computer)
            disconnect(computer, &KUserConnection::disconnected, this, &KSearch::call_removeComputer);
        return true;
    });
}

void KSearch::removeUser(KUserAccepted* user)
{
    if (user) {
        disconnect(user, &KUserAccepted::disconnected, this, &KSearch::call_removeUser);
        forgetComputers(user);
        if (_users.removeOne(user))
            emit userRemoved(user);
    }
    // Contacts destroyed meanwhile have turned null and can give no answer; left in the list, they
    // would hold the search open until the time limit.
    _users.removeAll(nullptr);
    if (_users.isEmpty() && _state == SEARCHSTATE_SEARCHING)
        finishSearch();
}

void KSearch::finishSearch()
{
    // The time limit, a queued call and the last answer can each get here; only the first one
    // emits searchFinished.
    if (_state == SEARCHSTATE_FINISHED)
        return;
    for (const QPointer<KUserAccepted>& user : std::as_const(_users)) {
        if (user)
            disconnect(user, &KUserAccepted::disconnected, this, &KSearch::call_removeUser);
    }
    _users.clear();
    forgetComputers(nullptr);
    // Set before the signal, so that listeners asking for the state already see the search as
    // finished. The results stay.
    _state = SEARCHSTATE_FINISHED;
    emit searchFinished();
}
