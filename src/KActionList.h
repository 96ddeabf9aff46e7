#pragma once
// The application-wide table of user actions: one QAction per action id (its text, icon,
// shortcut and the id as its data) that items offer and views show and run, and the global
// actions of the tray, the single-instance guard and the main window.
#include <QList>
#include <QObject>
#include <QString>

class QAction;

// Action ids, by value from 0; the order is part of what items and views store.
#define QUILLMESH_ITEM_ACTIONS(X) \
    X(ITEMACTION_OPEN) X(ITEMACTION_GOTOLOCATION) X(ITEMACTION_SHAREONFACEBOOK) X(ITEMACTION_PARENTFOLDER) \
    X(SHAREDITEMACTION_BROWSE) X(SHAREDITEMACTION_DELETE) X(SHAREDITEMACTION_RENAME) X(SHAREDITEMACTION_CUSTOMIZE) \
    X(SHAREDITEMACTION_STARTDOWNLOAD) X(SHAREDITEMACTION_EDITSHAREDFOLDER) X(SHAREDITEMACTION_SETASFOLDERTHUMBNAIL) \
    X(SHAREDITEMACTION_UNSHARE) X(SHAREDITEMACTION_RENAME_DEVICE) X(SHAREDITEMACTION_SHARENEWFOLDER) \
    X(SHAREDITEMACTION_CREATEDIRECTORY) X(SHAREDITEMACTION_UPLOADOBJECT) X(TRAFFICITEMACTION_PAUSEUPLOAD) \
    X(TRAFFICITEMACTION_RESUMEUPLOAD) X(TRAFFICITEMACTION_DELETEUPLOAD) X(TRAFFICITEMACTION_PAUSEDOWNLOAD) \
    X(TRAFFICITEMACTION_RESUMEDOWNLOAD) X(TRAFFICITEMACTION_DELETEDOWNLOAD) X(TRAFFICITEMACTION_PLAYDOWNLOAD) \
    X(TRAFFICITEMACTION_UPLOADNOW) X(TRAFFICITEMACTION_SHUTDOWNATEND) X(TRAFFICITEMACTION_CANCELSHUTDOWNATEND) \
    X(TRAFFICITEMACTION_PAUSETRAFFICS) X(TRAFFICITEMACTION_RESUMETRAFFICS) X(TRAFFICITEMACTION_DELETETRAFFICS) \
    X(GROUPACTION_INVITEUSER) X(GROUPACTION_EDITGROUP) X(GROUPACTION_DELETEGROUP) X(GROUPACTION_ACCEPTINVITATIONS) \
    X(GROUPACTION_REFUSEINVITATIONS) X(ZARVEACTION_INVITEUSER) X(ZARVEACTION_EDITZARVE) X(ZARVEACTION_DELETEZARVE) \
    X(ZARVEACTION_LEAVEZARVE) X(ZARVEACTION_CANCELJOIN) X(USERACTION_VIEWPROFILE) X(USERACTION_BROWSEFOLDERS) \
    X(USERACTION_CHAT) X(USERACTION_EDITMYPROFILE) X(USERACTION_EDITMYMESSAGE) X(USERACTION_RENAMEUSER) \
    X(USERACTION_EDITCOMMENTS) X(USERACTION_DELETEUSER) X(USERACTION_ACCEPTINVITATION) X(USERACTION_REFUSEINVITATION) \
    X(USERACTION_CANCELBANISHMENT) X(USERACTION_CANCELINVITATION) X(USERACTION_REINVITEUSER) \
    X(USERACTION_MODIFYINVITATION) X(USERACTION_ACCEPTINVITATIONS) X(USERACTION_REFUSEINVITATIONS) \
    X(USERACTION_DELETEUSERS)

#define QUILLMESH_ACTION_ENUM(name) name,
enum EItemAction { QUILLMESH_ITEM_ACTIONS(QUILLMESH_ACTION_ENUM) ITEMACTION_LAST };
#undef QUILLMESH_ACTION_ENUM

// Global actions, children of the action table.
extern QAction* aOpen;
extern QAction* aCloseNetwork;
extern QAction* aQuit;
extern QAction* aOpenDownloadsFolder;

class KActionList : public QObject {
    Q_OBJECT
public:
    explicit KActionList(QObject* parent);

    // The id's name as written above; the number itself for an id outside the table.
    static QString actionName(int id);
    // The table's action of an id; null outside 0 to ITEMACTION_LAST - 1.
    QAction* action(int id) const;
    // A copy for a context menu, owned by `parent`: same icon, text, shortcut and shortcut
    // context, the id as its data, connected to nothing. Null outside the table.
    QAction* createAction(int id, QObject* parent) const;

signals:
    void actionTriggered(int id);

public slots:
    void emit_actionTriggered();
    void on_aOpen_triggered();
    void on_aCloseNetwork_triggered();
    void on_aQuit_triggered();
    void on_aOpenDownloadsFolder_triggered();

private:
    // Signs the session out (whatever state it is in) and runs `then` once it is closed.
    void signOutThen(void (*then)());
    bool signOutWithDialog(void (*then)());

    QList<QAction*> _actions;
};
