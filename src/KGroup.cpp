#include "KGroup.h"

#include <QFile>

#include "KGroupList.h"
#include "KNetwork.h"
#include "KUser.h"
#include "utils/assert_log.h"
#include "utils/resources.h"
#include "utils/xml.h"

KGroup::KGroup(KGroupList* list, int id)
    : KUserSet(OBJECTTYPE_GROUP, id, nullptr)
    , _list(list)
{
    _acceptDrops = true;
}

KGroup::~KGroup()
{
    ASSERT_LOG(!_list->list().contains(this));
}

KNetwork* KGroup::GetNetwork() const
{
    return static_cast<KNetwork*>(_list->parent());
}

QIcon KGroup::icon() const
{
    utils::initResources();
    return QIcon(QStringLiteral(":/icons/group"));
}

bool KGroup::canRename() const
{
    return true;
}

QByteArray KGroup::avatarData(bool* editable)
{
    if (editable)
        *editable = false;
    utils::initResources();
    QFile file(QStringLiteral(":/avatars/group"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void KGroup::updateFromXml(const QDomElement& record, bool attributeLayout)
{
    if (const auto name = utils::xmlField(record, QStringLiteral("name"), attributeLayout))
        setName(name->isEmpty() && id() == 0 ? tr("Default group") : *name);
    if (const auto password = utils::xmlField(record, QStringLiteral("password"), attributeLayout)) {
        if (*password != _password) {
            _password = *password;
            emit modified();
        }
    }
    if (const auto dateText = utils::xmlField(record, QStringLiteral("creationdate"), attributeLayout)) {
        const QDate date = QDate::fromString(*dateText, Qt::ISODate);
        if (date != _creationDate) {
            _creationDate = date;
            emit modified();
        }
    }
}

void KGroup::addSetIntoUser(KUser* user)
{
    QList<KGroup*>& _groups = user->_groups;
    KGroup* group = this;
    ASSERT_LOG(!_groups.contains(group));
    _groups.append(group);
}

void KGroup::removeSetFromUser(KUser* user)
{
    const qsizetype i = user->_groups.indexOf(this);
    ASSERT_LOG(i >= 0);
    if (i >= 0)
        user->_groups.removeAt(i);
}

KUserList* KGroup::dropUserList() const
{
    return GetNetwork()->users();
}

bool KGroup::isMemberForDrop(KUser* user) const
{
    return user->groups().contains(const_cast<KGroup*>(this));
}
