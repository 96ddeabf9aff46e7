#pragma once
// "DeleteObjects": deletes users and groups at the service after the user confirms, optionally
// blocking the deleted users.
#include "KCmdObjects.h"

class QWidget;

class KCmdDeleteObjects : public KCmdObjects {
    Q_OBJECT
public:
    KCmdDeleteObjects();

    void startCmd();
    // Asks the user; true when accepted or when there is nothing to ask about. A refusal
    // schedules the command's deletion.
    bool confirm(QWidget* parent, bool banish);
    bool confirmAndStart(QWidget* parent, bool banish);

    // What the question says about the objects added so far.
    struct Question {
        QString message;
        QString subtitle;
        QString checkBoxText; // empty: no check box
        QString decoration;
    };
    // False when no user and no group is concerned.
    bool question(Question& question) const;
};
