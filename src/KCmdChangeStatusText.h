#pragma once
// "ChangeStatusText": the signed-in user's status message, or the signed-in user's private notes
// on a contact. Comes with the two dialogs that ask for the text; deletes itself once it has
// reported or when its dialog is cancelled.
#include <QPointer>
#include <QString>

#include "KServerCommand.h"

class KUserAccepted;
class QWidget;
class WInputDialog;

class KCmdChangeStatusText : public KServerCommand {
    Q_OBJECT
public:
    explicit KCmdChangeStatusText(KUserAccepted* target);
    ~KCmdChangeStatusText() override;

    static constexpr int MAX_LENGTH = 256;

    // Both dialogs are shown without blocking and returned for the caller's information.
    static WInputDialog* editStatusText(QWidget* parent);
    static WInputDialog* editComments(KUserAccepted* contact, QWidget* parent);

public slots:
    void startChangeText(const QString& text);
    void changeDone();

private:
    static WInputDialog* openDialog(KCmdChangeStatusText* command, WInputDialog* dialog);
    void endTargetUpdating();

    QPointer<KUserAccepted> _target;
    QString _text;
};
