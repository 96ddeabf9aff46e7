/*
 * Shows the users of one set as a flat table, one row per user in the set's order, and turns
 * renames, menu choices and drops into commands and dialogs. setPath chooses the set and ties its
 * signals to Qt's begin and end row calls, so the model keeps no user list of its own. data()
 * finds the user by row and answers some roles by asking the same index for another role. Actions
 * go back from indexes to users through ITEMROLE_SHAREDITEM, and the rows change when the set
 * reports it.
 */
#include "KUserModel.h"

#include <QAbstractItemView>
#include <QDataStream>
#include <QDate>
#include <QIODevice>
#include <QIcon>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QPixmap>
#include <QUrl>

#include "KActionList.h"
#include "KCmdDeleteObjects.h"
#include "KCmdObjects.h"
#include "KCmdRenameObject.h"
#include "KGroup.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KTranslator.h"
#include "KUserAccepted.h"
#include "KUserAddress.h"
#include "KUserDrag.h"
#include "KUserInviteMe.h"
#include "KUserInvited.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "KUserSet.h"
#include "net/KUserConnectionList.h"
#include "utils/assert_log.h"
#include "views/WAnswerInvitations.h"
#include "views/WNetworkWindow.h"

namespace {
// A contact is any accepted user, the signed-in user included.
KUserAccepted* contactOf(KUser* user)
{
    // Null for a user of another class, which callers use as their test for "not a contact".
    return qobject_cast<KUserAccepted*>(user);
}

bool isConnected(KUser* user)
{
    KUserAccepted* contact = contactOf(user);
    // False covers both an offline contact and a user who is no contact, so callers that need the
    // difference also check contactOf.
    return contact && contact->connections()->isConnected();
}

bool isUpdating(const KUser* user)
{
    return user->updatingType() != OBJECTUPDATING_NONE;
}

QString lastConnectionText(const KUser* user)
{
    return KTranslator::agoDaysString(user->lastConnectionDate());
}

QString kindText(KUser* user)
{
    switch (user->userType()) {
    case USERTYPE_ME:
        return KUserModel::tr("Your user");
    case USERTYPE_ACCEPTED:
        return KUserModel::tr("User into your network");
    case USERTYPE_INVITED: {
        auto* invited = qobject_cast<KUserInvited*>(user);
        return invited && invited->isRefused() ? KUserModel::tr("User who have refused you")
                                               : KUserModel::tr("User you have invited");
    }
    case USERTYPE_INVITEME:
        return KUserModel::tr("User who invites you");
    case USERTYPE_BANNED:
        return KUserModel::tr("User you have blocked");
    default:
        // data() turns this empty text into an invalid variant.
        return QString();
    }
}

QVariant messageOf(KUser* user)
{
    if (KUserAccepted* contact = contactOf(user))
        return contact->statusText();
    if (auto* invited = qobject_cast<KUserInvited*>(user))
        return invited->message();
    if (auto* invitesMe = qobject_cast<KUserInviteMe*>(user))
        return invitesMe->message();
    // None of the three classes matched, so there is no message to give.
    return QVariant();
}

// Connected contacts first by status, then everyone by days since they were last seen.
QString lastConnectionSortKey(KUser* user)
{
    // The numbers are padded with spaces because the keys compare as text: 3 days gives "    3"
    // and sorts before "   12", while a bare "12" would come before "3". The name is filled in
    // last, so a "%1" inside it is not taken for a placeholder.
    if (isConnected(user))
        return QStringLiteral("A_%1_%2").arg(int(contactOf(user)->status()), 2).arg(user->displayName());
    // A date later than today would give a negative count, so it is held at 0.
    const qint64 days = qMax<qint64>(0, user->lastConnectionDate().daysTo(QDate::currentDate()));
    return QStringLiteral("B_%1_%2").arg(days, 5).arg(user->displayName());
}

QAction* tableAction(int id)
{
    // May be null; the callers remove null actions before they return their list.
    return App->actions ? App->actions->action(id) : nullptr;
}
} // namespace

KUserModel::KUserModel(QObject* parent)
    : KItemModel(parent)
{
}

QModelIndex KUserModel::index(int row, int column, const QModelIndex& parent) const
{
    // rowCount is 0 under a valid parent, so no row ever gets a child index.
    if (row < 0 || column < 0 || row >= rowCount(parent) || column >= columnCount(parent))
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex KUserModel::parent(const QModelIndex&) const
{
    return QModelIndex();
}

int KUserModel::rowCount(const QModelIndex& parent) const
{
    // Rows have no children: without the parent test a tree view would find the whole set again
    // under each user.
    return parent.isValid() || !_set ? 0 : int(_set->users().size());
}

int KUserModel::columnCount(const QModelIndex&) const
{
    return COLUMN_COUNT;
}

KUserSet* KUserModel::userSet() const
{
    return _set;
}

KUser* KUserModel::userFromIndex(const QModelIndex& index) const
{
    if (!index.isValid() || !_set)
        return nullptr;
    // value() gives null for a row past the end, so an outdated index does not read outside the
    // list.
    return _set->users().value(index.row());
}

// Asks each index for its user instead of using its row, so indexes of a proxy model work too,
// where the row numbers may differ. A user comes once per index: pass one index per row.
QList<KUser*> KUserModel::usersFromIndexes(const QList<QModelIndex>& indexes) const
{
    QList<KUser*> users;
    for (const QModelIndex& index : indexes) {
        if (auto* user = index.data(ITEMROLE_SHAREDITEM).value<KUser*>())
            users.append(user);
    }
    return users;
}

QVariant KUserModel::data(const QModelIndex& index, int role) const
{
    KUser* user = userFromIndex(index);
    if (!user)
        return QVariant();
    const bool first = index.column() == 0;
    KUserAccepted* contact = contactOf(user);
    switch (role) {
    case Qt::DisplayRole:
        // While an operation runs on the user, its text stands in place of the name; EditRole
        // still gives the name.
        if (first)
            return isUpdating(user) ? KObject::updatingString(EObjectUpdatingType(user->updatingType()))
                                    : user->displayName();
        // Users who are no contacts leave the second column empty.
        if (!contact)
            return QString();
        return isConnected(user) ? contact->stateString() : lastConnectionText(user);
    case Qt::DecorationRole:
        return first ? user->icon() : QIcon();
    case Qt::EditRole:
        return first ? QVariant(user->displayName()) : QVariant();
    case Qt::ToolTipRole:
        if (first)
            return toolTip(index, user);
        if (contact && !isConnected(user))
            return KTranslator::dateToString(user->lastConnectionDate());
        return index.data(Qt::DisplayRole);
    case Qt::ForegroundRole:
        return foreground(user);
    case ITEMROLE_ITEM:
        // The variant is given the base type KItem; ITEMROLE_SHAREDITEM carries the same object as
        // KUser*, the type this file reads back.
        return QVariant::fromValue<KItem*>(user);
    case ITEMROLE_LINK:
        return QUrl(QStringLiteral("quillmesh://%1").arg(user->name()));
    case ITEMROLE_SORTKEY:
        return first ? user->displayName() : lastConnectionSortKey(user);
    case ITEMROLE_FILTER:
        // The letters part the users in three: "O" for those who are no contacts, "C" for
        // connected contacts, "U" for the other contacts.
        if (!contact)
            return QStringLiteral("O");
        return isConnected(user) ? QStringLiteral("C") : QStringLiteral("U");
    case ITEMROLE_PICTURE:
        return user->avatarPixmap();
    case ITEMROLE_PICTUREDATA:
        return user->avatarData(nullptr);
    case ITEMROLE_CONTAINER:
        return true;
    case ITEMROLE_TYPE: {
        const QString text = kindText(user);
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    case ITEMROLE_DISABLED:
        return !contact || !isConnected(user);
    case USERROLE_STATE:
    case USERROLE_COMMENTS:
        return user->data(role).toString();
    case USERROLE_MESSAGE:
        return messageOf(user);
    case USERROLE_LASTCONNECTION:
        return isConnected(user) ? QString() : lastConnectionText(user);
    case USERROLE_SUBTITLE:
        if (isUpdating(user) || !contact)
            return QVariant();
        // A connected contact shows its status text, an offline one its state.
        return index.data(isConnected(user) ? USERROLE_MESSAGE : USERROLE_STATE);
    case ITEMROLE_SHAREDITEM:
        return QVariant::fromValue(user);
    default:
        return KItemModel::data(index, role);
    }
}

// The names and the messages are other people's text: escaped before they meet the markup.
QString KUserModel::toolTip(const QModelIndex& index, KUser* user) const
{
    // Escaping comes first, or the ampersands of the non-breaking spaces would be escaped too. The
    // spaces are replaced while the tip holds just the name, so the name stays on one line and the
    // longer texts added below can still wrap.
    QString tip = QStringLiteral("<b>%1</b>").arg(user->displayName().toHtmlEscaped());
    tip.replace(u' ', QStringLiteral("&nbsp;"));
    if (!user->surname().isEmpty() && user->surname() != user->name())
        tip += QStringLiteral("&nbsp;-&nbsp;") + user->name().toHtmlEscaped();
    // simplified() also turns line breaks into spaces and reduces a blank text to nothing, which
    // then adds no line.
    const QString subtitle = index.data(USERROLE_SUBTITLE).toString().simplified();
    if (!subtitle.isEmpty())
        tip += QStringLiteral("<br>") + subtitle.toHtmlEscaped();
    const QString comments = index.data(USERROLE_COMMENTS).toString().simplified();
    if (!comments.isEmpty())
        tip += QStringLiteral("<br><br><i>") + comments.toHtmlEscaped() + QStringLiteral("</i>");
    return tip;
}

QVariant KUserModel::foreground(KUser* user) const
{
    // Tested first because the signed-in user is a contact too and could otherwise be caught by
    // the grey case below.
    if (auto* me = qobject_cast<KUserMe*>(user); me && me->address() && me->address()->isRelayed())
        return App->colors.blue;
    if (contactOf(user) && !isConnected(user))
        return App->colors.txtGray();
    const QPalette& palette = App->colors.palette;
    return palette.color(palette.currentColorGroup(), QPalette::ButtonText);
}

bool KUserModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    KUser* user = userFromIndex(index);
    if (role != Qt::EditRole || index.column() != 0 || !user)
        return false;
    const QString text = value.toString().trimmed();
    // An empty text goes through only for a user who has a surname.
    if (text.isEmpty() && user->surname().isEmpty())
        return false;
    // Closing the editor without a change must not start a command.
    if (text == index.data(Qt::EditRole).toString())
        return false;
    KCmdRenameObject::renameObject(user, text);
    // The model does not report the change itself: the row is refreshed when the set emits
    // userModified.
    return true;
}

QVariant KUserModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || !_set)
        return QVariant();
    if (section == 0)
        return tr("Name");
    if (section == 1)
        return tr("Last connection");
    return QVariant();
}

QStringList KUserModel::mimeTypes() const
{
    return {KObject::mimeType(OBJECTTYPE_USER)};
}

QMimeData* KUserModel::mimeData(const QModelIndexList& indexes) const
{
    if (indexes.isEmpty() || !_set)
        return nullptr;
    QByteArray pairs;
    QDataStream stream(&pairs, QIODevice::WriteOnly);
    for (const QModelIndex& index : indexes) {
        // A selected row brings one index per column; without this test its user would be written
        // once for each.
        if (index.column() != 0)
            continue;
        KUser* user = userFromIndex(index);
        if (!user)
            return nullptr;
        // Each user takes two 32-bit numbers, its id and the id of the set it is dragged from.
        // dropMimeData needs the second to know which group a move starts from.
        stream << qint32(user->id()) << qint32(_set->id());
    }
    // Created only after the loop, so the early return above leaves nothing behind.
    auto* data = new QMimeData;
    data->setData(KObject::mimeType(OBJECTTYPE_USER), pairs);
    return data;
}

Qt::DropActions KUserModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

Qt::ItemFlags KUserModel::flags(const QModelIndex& index) const
{
    // Qt's model rules allow only "drop enabled" or nothing for the root.
    if (!index.isValid())
        return _set && _set->acceptDrops() ? Qt::ItemIsDropEnabled : Qt::NoItemFlags;
    KUser* user = userFromIndex(index);
    // Without the enabled flag the user can be neither dragged nor edited until the operation is
    // over.
    if (!user || isUpdating(user))
        return Qt::ItemIsSelectable;
    // No row accepts drops: a drop is meant for the whole set and is allowed by the root's flag
    // above.
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // A blocked user is neither dragged nor renamed from this list.
    if (index.column() == 0 && user->userType() != USERTYPE_BANNED) {
        result |= Qt::ItemIsDragEnabled;
        if (user->canRename())
            result |= Qt::ItemIsEditable;
    }
    return result;
}

void KUserModel::setPath(const QString& path, const QVariant& data)
{
    // The set changes inside the reset, so views drop their old indexes and read the new rows only
    // after endResetModel.
    beginResetModel();
    // Otherwise a set no longer shown would go on inserting and removing rows here.
    if (_set)
        _set->disconnect(this);
    _set = nullptr;
    KObject* object = KNetwork::objectFromPath(path, nullptr);
    // The type check is what makes the cast valid. An unknown path or another kind of object
    // leaves no set, and the model is then empty.
    if (object && (object->type() == OBJECTTYPE_GROUP || object->type() == OBJECTTYPE_USERSET))
        _set = static_cast<KUserSet*>(object);
    if (_set) {
        connect(_set, &KObject::modified, this, &KItemModel::updateRoot);
        connect(_set, &KUserSet::userModified, this, &KUserModel::updateUser);
        // Qt wants the begin call before the rows change and the end call after, so each pair of
        // signals must surround the set's own change.
        connect(_set, &KUserSet::userAboutToBeAdded, this, &KUserModel::beginInsertUser);
        connect(_set, &KUserSet::userAdded, this, &KUserModel::endInsertUser);
        connect(_set, &KUserSet::userAboutToBeRemoved, this, &KUserModel::beginRemoveUser);
        connect(_set, &KUserSet::userRemoved, this, &KUserModel::endRemoveUser);
    }
    KItemModel::setPath(path, data);
    endResetModel();
}

void KUserModel::beginInsertUser(KUser*)
{
    ASSERT_LOG(_set);
    // The set must append new users: with 4 users held, row 4 is announced before the set grows. A
    // set that inserted elsewhere would need another row here.
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
}

void KUserModel::endInsertUser(KUser*)
{
    endInsertRows();
}

void KUserModel::beginRemoveUser(KUser* user)
{
    // The row can only be found while the set still holds the user, hence in the signal sent
    // before the removal.
    const int row = _set ? int(_set->users().indexOf(user)) : -1;
    ASSERT_LOG(row != -1);
    // A user the set does not hold takes no row away.
    _removing = row != -1;
    if (_removing)
        beginRemoveRows(QModelIndex(), row, row);
}

void KUserModel::endRemoveUser(KUser*)
{
    // Reads and clears the flag in one step, so endRemoveRows runs only after a matching
    // beginRemoveRows.
    if (std::exchange(_removing, false))
        endRemoveRows();
}

// A user the set does not hold has no row to refresh (Qt's model rules refuse invalid indexes).
void KUserModel::updateUser(KUser* user)
{
    const int row = _set ? int(_set->users().indexOf(user)) : -1;
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

QList<QAction*> KUserModel::actions() const
{
    if (!_set)
        return {};
    const QList<int> ids = _set->actions();
    // At most one invite action is offered, the group's own before the general one.
    const int id = ids.contains(GROUPACTION_INVITEUSER) ? GROUPACTION_INVITEUSER
                   : ids.contains(ZARVEACTION_INVITEUSER) ? ZARVEACTION_INVITEUSER
                                                          : -1;
    QAction* action = id < 0 ? nullptr : tableAction(id);
    return action ? QList<QAction*>{action} : QList<QAction*>{};
}

QList<QAction*> KUserModel::actionsForIndexes(const QList<QModelIndex>& indexes) const
{
    QList<QAction*> result;
    if (indexes.isEmpty())
        return result;
    // A single index gets the profile action followed by those of the base class; the group rules
    // below are for several.
    if (indexes.size() == 1) {
        if (indexes.constFirst().data(ITEMROLE_SHAREDITEM).value<KUser*>())
            result.append(tableAction(USERACTION_VIEWPROFILE));
        result += KItemModel::actionsForIndexes(indexes);
        result.removeAll(nullptr);
        return result;
    }
    int invitesMe = 0;
    int banned = 0;
    bool others = false;
    // The counts are compared with the number of indexes, so an action for one kind appears only
    // when the whole selection is of that kind. Two inviting users and the signed-in user give 2
    // against 3, so neither accept nor refuse is offered. One accepted or invited user anywhere is
    // enough for the delete action.
    for (KUser* user : usersFromIndexes(indexes)) {
        switch (user->userType()) {
        case USERTYPE_INVITEME:
            ++invitesMe;
            break;
        case USERTYPE_BANNED:
            ++banned;
            break;
        case USERTYPE_ME:
            break;
        default:
            others = true;
        }
    }
    if (invitesMe == indexes.size())
        result << tableAction(USERACTION_ACCEPTINVITATIONS) << tableAction(USERACTION_REFUSEINVITATIONS);
    if (banned == indexes.size())
        result << tableAction(USERACTION_CANCELBANISHMENT);
    if (others)
        result << tableAction(USERACTION_DELETEUSERS);
    result.removeAll(nullptr);
    return result;
}

// True means the action belongs to this model, even if the selection did not suit it and nothing
// happened. Ids not handled here go to the base class.
bool KUserModel::doAction(int id, const QList<QModelIndex>& indexes, QAbstractItemView* view)
{
    if (!_set) {
        ASSERT_LOG(_set);
        return false;
    }
    const bool one = indexes.size() == 1;
    switch (id) {
    case GROUPACTION_INVITEUSER:
    case ZARVEACTION_INVITEUSER:
        _set->doAction(id, view);
        return true;
    case USERACTION_VIEWPROFILE:
        if (one) {
            if (auto* user = indexes.constFirst().data(ITEMROLE_SHAREDITEM).value<KUser*>())
                emit pathRequested(KNetwork::pathFromUser(QStringLiteral("profile"), user, _set), QVariant());
        }
        return true;
    case USERACTION_RENAMEUSER:
        if (one && view) {
            auto* user = indexes.constFirst().data(ITEMROLE_SHAREDITEM).value<KUser*>();
            if (user && user->canRename())
                view->edit(indexes.constFirst());
        }
        return true;
    case USERACTION_DELETEUSER:
    case USERACTION_DELETEUSERS:
        doDelete(indexes, view);
        return true;
    case USERACTION_ACCEPTINVITATIONS:
        answerInvitations(QStringLiteral("AcceptUsers"), usersFromIndexes(indexes), true, view);
        return true;
    case USERACTION_REFUSEINVITATIONS:
        answerInvitations(QStringLiteral("RefuseUsers"), usersFromIndexes(indexes), false, view);
        return true;
    default:
        return KItemModel::doAction(id, indexes, view);
    }
}

void KUserModel::answerInvitations(const QString& command, const QList<KUser*>& users, bool toGroup,
                                   QWidget* parent) const
{
    // The group is passed on only when accepting inside a group; otherwise the dialog gets null.
    // The type is checked before the cast.
    KGroup* group = toGroup && _set && _set->type() == OBJECTTYPE_GROUP ? static_cast<KGroup*>(_set.data()) : nullptr;
    // show() returns at once, so the invitations are still unanswered when this method ends.
    auto* dialog = new WAnswerInvitations(command, users, group, parent);
    dialog->show();
}

void KUserModel::doDelete(const QList<QModelIndex>& indexes, QWidget* widget)
{
    const bool inGroup = _set && _set->type() == OBJECTTYPE_GROUP;
    QList<KObject*> toDelete;
    QList<KObject*> toMove;
    QStringList sources;
    // Sorts the selection: in a group, accepted and invited users are taken out of it, while
    // outside a group they are deleted like inviting and blocked ones. The signed-in user is
    // skipped.
    for (KUser* user : usersFromIndexes(indexes)) {
        switch (user->userType()) {
        case USERTYPE_INVITEME:
        case USERTYPE_BANNED:
            toDelete.append(user);
            break;
        case USERTYPE_ACCEPTED:
        case USERTYPE_INVITED:
            if (inGroup) {
                toMove.append(user);
                // sources runs parallel to toMove: entry i is the group that user i leaves, so
                // both lists must grow and shrink together.
                sources.append(QString::number(_set->id()));
            } else {
                toDelete.append(user);
            }
            break;
        default:
            break;
        }
    }
    // Taken out of its only group, a user would be in none: it is deleted instead.
    for (qsizetype i = toMove.size() - 1; i >= 0; --i) {
        // Walking backwards keeps the remaining positions right after takeAt. With A, B and C,
        // where only B has a single group, C is checked first, B leaves both lists at position 1,
        // and A is still at 0.
        if (static_cast<KUser*>(toMove.at(i))->groups().size() == 1) {
            toDelete.append(toMove.takeAt(i));
            sources.removeAt(i);
        }
    }
    auto* view = qobject_cast<QAbstractItemView*>(widget);
    if (!toMove.isEmpty()) {
        // Cleared first, so the selection does not hold on to rows that are about to go.
        if (view && view->selectionModel())
            view->selectionModel()->clearSelection();
        KCmdObjects::startMoveUsers(toMove, sources, QStringLiteral("-1"), QString());
    }
    if (toDelete.isEmpty())
        return;
    auto* command = new KCmdDeleteObjects;
    command->addObjects(toDelete);
    // The view may be destroyed while the question is open; the guarded pointer then turns null
    // and the selection is left alone.
    QPointer<QAbstractItemView> guard(view);
    // Any moves have already been started above, so a "no" here stops only the deletions.
    if (!command->confirm(widget, false))
        return;
    if (guard && guard->selectionModel())
        guard->selectionModel()->clearSelection();
    command->startCmd();
}

// The position is ignored: wherever the user is dropped, it goes to the set as a whole.
bool KUserModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int, int, const QModelIndex&)
{
    if (!_set || !_set->canDropMimeData(data))
        return false;
    if (action == Qt::IgnoreAction)
        return true;
    const QString format = KObject::mimeType(OBJECTTYPE_USER);
    ASSERT_LOG(data->hasFormat(KObject::mimeType(OBJECTTYPE_USER)));
    KNetwork* network = App->network;
    KUserList* known = network ? network->users() : nullptr;
    QList<KUser*> users;
    QStringList sources;
    // users and sources are filled side by side, so each user keeps the set it was dragged from.
    for (const auto& [user, setId] : KUserDrag::read(data->data(format), known)) {
        users.append(user);
        sources.append(QString::number(setId));
    }
    QWidget* window = network ? network->networkWindow() : nullptr;
    // A drop is handled for exactly one user; an empty or longer list is refused.
    if (users.size() != 1)
        return false;
    KUser* user = users.constFirst();
    // Outside a group only the blocked list reacts, by asking for confirmation, and false is
    // returned even if the command starts.
    if (_set->type() != OBJECTTYPE_GROUP) {
        if (_set->id() == KUserSet::USERSET_BANNED) {
            auto* command = new KCmdDeleteObjects;
            command->addObject(user);
            command->confirmAndStart(window, true);
        }
        return false;
    }
    switch (user->userType()) {
    case USERTYPE_ACCEPTED:
    case USERTYPE_INVITED:
        // Moving a user from group 3 to group 5 passes "3" as source, "5" as destination and "NO";
        // a copy differs only in passing "YES".
        KCmdObjects::startMoveUsers({user}, sources, QString::number(_set->id()),
                                    action == Qt::CopyAction ? QStringLiteral("YES") : QStringLiteral("NO"));
        return true;
    case USERTYPE_INVITEME:
        // Someone who invites the user must first be accepted, so the dialog opens with this group
        // instead of a move.
        answerInvitations(QStringLiteral("AcceptUsers"), users, true, window);
        return true;
    default:
        // The signed-in user and blocked users cannot be put into a group by dropping them.
        return false;
    }
}
