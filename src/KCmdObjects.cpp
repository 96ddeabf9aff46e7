/*
 * Carries one command from a list of objects to the service and back. Objects join through
 * addObject, start marks them as updating and sends them, and releaseObjects takes the marks off
 * again, from clear or from the destructor. They must be added before start, since later ones are
 * neither marked nor sent. An object destroyed meanwhile leaves through removeObject, so the list
 * holds no dangling pointer.
 */
#include "KCmdObjects.h"

#include <QDomElement>

#include "KObject.h"
#include "utils/assert_log.h"
#include "utils/xml.h"

KCmdObjects::KCmdObjects(int updatingType)
    : KServerCommand(false)
    , _updatingType(updatingType)
{
    connect(this, &KServerCommand::aboutToBeDone, this, &KServerCommand::updateObjectsFromXml);
    // deleteLater waits for the event loop, so the other slots of done() can still read errors()
    // and objects().
    connect(this, &KServerCommand::done, this, &QObject::deleteLater);
}

KCmdObjects::~KCmdObjects()
{
    // Comes first, while _objects and _errors still exist; by the time the base destructor runs
    // they are gone.
    abort(false);
    releaseObjects();
}

// The users must not repeat: addObject drops a repeated one while sources keeps its entry, so the
// users A, A, B with three sources would send two ids against three sources.
void KCmdObjects::startMoveUsers(const QList<KObject*>& users, const QStringList& sources, const QString& dest,
                                 const QString& copy)
{
    auto* command = new KCmdObjects(OBJECTUPDATING_GENERIC);
    command->addObjects(users);
    command->addParameters(QStringLiteral("sources"), sources);
    command->addParameter(QStringLiteral("dest"), dest);
    if (!copy.isEmpty())
        command->addParameter(QStringLiteral("copy"), copy);
    command->start(QStringLiteral("MoveUsers"));
}

void KCmdObjects::addObject(KObject* object)
{
    // A second entry would mark the object twice and send its id twice.
    if (_objects.contains(object)) {
        ASSERT_LOG(!_objects.contains(object));
        return;
    }
    _objects.append(object);
    connect(object, &QObject::destroyed, this, &KCmdObjects::removeObject);
}

void KCmdObjects::addObjects(const QList<KObject*>& objects)
{
    for (KObject* object : objects)
        addObject(object);
}

// The object may be half destroyed already: it is only compared, never used.
void KCmdObjects::removeObject(QObject* object)
{
    const auto it = std::find_if(_objects.begin(), _objects.end(),
        [object](KObject* o) { return static_cast<QObject*>(o) == object; });
    const qsizetype i = it == _objects.end() ? -1 : it - _objects.begin();
    ASSERT_LOG(i >= 0);
    if (i < 0)
        return;
    disconnect(object, &QObject::destroyed, this, &KCmdObjects::removeObject);
    // Goes before the erase, which invalidates the iterator.
    _errors.remove(*it);
    _objects.erase(it);
}

void KCmdObjects::start(const QString& name)
{
    QList<QString> types;
    QList<QString> ids;
    // One pass fills both arrays, so types[i] and ids[i] describe the same object.
    for (KObject* object : std::as_const(_objects)) {
        object->startUpdating(_updatingType);
        types.append(KObject::typeString(object->type()));
        ids.append(QString::number(object->id()));
    }
    addParameters(QStringLiteral("types"), types);
    addParameters(QStringLiteral("ids"), ids);
    KServerCommand::start(name);
}

void KCmdObjects::clear()
{
    KServerCommand::clear();
    releaseObjects();
}

void KCmdObjects::releaseObjects()
{
    while (!_objects.isEmpty()) {
        // The object is off the list and disconnected before endUpdating, so if that call leads to
        // its deletion, removeObject is not run for an object it cannot find.
        KObject* object = _objects.takeFirst();
        disconnect(object, &QObject::destroyed, this, &KCmdObjects::removeObject);
        object->endUpdating();
    }
    _errors.clear();
}

void KCmdObjects::updateObjectFromXml(const QDomElement& element, bool attributeLayout)
{
    if (element.tagName() != QLatin1String("objecterror")) {
        KServerCommand::updateObjectFromXml(element, attributeLayout);
        return;
    }
    const QString type = utils::xmlField(element, QStringLiteral("type"), attributeLayout).value_or(QString());
    const int id = utils::xmlId(element, attributeLayout);
    const QString error = utils::xmlField(element, QStringLiteral("error"), attributeLayout).value_or(QString());
    for (KObject* object : std::as_const(_objects)) {
        // Both type and id must match. A refusal for an object that has left the list meanwhile is
        // dropped.
        if (KObject::typeString(object->type()) == type && object->id() == id) {
            _errors.insert(object, error);
            return;
        }
    }
}
