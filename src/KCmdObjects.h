#pragma once
// A service command acting on a list of service objects (delete, rename, move, answers to
// invitations...). Each object shows the command's updating kind while the command lives; the
// objects travel as the parallel arrays "types" and "ids"; per-object refusals come back as
// "objecterror" records and every other record of the answer is applied to the model. The
// command deletes itself once it has reported.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "KServerCommand.h"

class KObject;

class KCmdObjects : public KServerCommand {
    Q_OBJECT
public:
    explicit KCmdObjects(int updatingType);
    ~KCmdObjects() override;

    // "MoveUsers": moves (or copies, with copy "YES") users from their sources, one group id per
    // user, to the group dest; dest "-1" takes them out of their sources. An empty copy is not sent.
    static void startMoveUsers(const QList<KObject*>& users, const QStringList& sources, const QString& dest,
                               const QString& copy);

    void addObject(KObject* object);
    void addObjects(const QList<KObject*>& objects);
    QList<KObject*> objects() const { return _objects; }
    // The error text the service gave for each refused object; read it in a slot of done().
    QMap<KObject*, QString> errors() const { return _errors; }

    void clear() override;
    void start(const QString& name) override;
    void updateObjectFromXml(const QDomElement& element, bool attributeLayout) override;

public slots:
    void removeObject(QObject* object);

private:
    void releaseObjects();

    QList<KObject*> _objects;
    int _updatingType;
    QMap<KObject*, QString> _errors;
};
