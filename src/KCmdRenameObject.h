#pragma once
// "RenameObject": gives a contact a surname or a group a new name at the service. The answer's
// record brings the new name into the model.
#include <QPointer>

#include "KCmdObjects.h"

class QWidget;
class WInputDialog;

class KCmdRenameObject : public KCmdObjects {
    Q_OBJECT
public:
    explicit KCmdRenameObject(KObject* object);

    static constexpr int SURNAME_MAX_LENGTH = 64;

    static void renameObject(KObject* object, const QString& newname);
    // Asks for a contact's surname; null for an object that is no user.
    static WInputDialog* renameObject(KObject* object, QWidget* parent);

public slots:
    void startRename(const QString& newname);

private:
    QPointer<KObject> _object;
};
