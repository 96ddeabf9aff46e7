/*
 * Renames one object, either at once or after a dialog has asked for the name. The command is
 * created before the dialog and outlives it if need be. It goes away after done(), when the dialog
 * is rejected, or when the object has vanished before the start.
 */
#include "KCmdRenameObject.h"

#include <QPixmap>

#include "KObject.h"
#include "utils/assert_log.h"
#include "utils/resources.h"
#include "views/WInputDialog.h"

KCmdRenameObject::KCmdRenameObject(KObject* object)
    : KCmdObjects(OBJECTUPDATING_RENAME)
    , _object(object)
{
}

void KCmdRenameObject::startRename(const QString& newname)
{
    if (!_object) {
        // Without a start there is no done() to delete the command.
        deleteLater();
        return;
    }
    clear();
    // Must follow clear(), which empties the object list.
    addObject(_object);
    addParameter(QStringLiteral("name"), newname);
    start(QStringLiteral("RenameObject"));
}

void KCmdRenameObject::renameObject(KObject* object, const QString& newname)
{
    (new KCmdRenameObject(object))->startRename(newname);
}

WInputDialog* KCmdRenameObject::renameObject(KObject* object, QWidget* parent)
{
    if (object == nullptr || object->type() != OBJECTTYPE_USER) {
        ASSERT_LOG(false);
        return nullptr;
    }
    utils::initResources();
    auto* command = new KCmdRenameObject(object);
    auto* dialog = new WInputDialog(QPixmap(QStringLiteral(":/wdialog/edituser")), tr("Surname"),
        tr("Enter a surname for the user"), tr("Surname"), SURNAME_MAX_LENGTH, object->displayName(), parent);
    connect(dialog, &WInputDialog::textValidated, command, &KCmdRenameObject::startRename);
    connect(dialog, &QDialog::rejected, command, &QObject::deleteLater);
    dialog->show();
    return dialog;
}
