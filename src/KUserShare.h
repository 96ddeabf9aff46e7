#pragma once
// The root of one user's share tree: the computers of the user below it, their shared folders
// below those. The signed-in user's root holds this computer's node with my own shared folders,
// and reads those folders from their settings files at sign-in, one after another.
#include <QList>
#include <QPointer>
#include <QUrl>
#include <memory>

#include "KSharedItem.h"

class KSharePath;
class KShareTaskQueue;
class KSharedFolderMe;
class QDirIterator;

class KUserShare : public KSharedItem {
    Q_OBJECT
public:
    explicit KUserShare(KUserAccepted* user);
    ~KUserShare() override;

    // The folder of the settings files of my shared folders, in the account's data folder.
    static QString settingsPath();
    // The folder of the scan data of my shared folders, inside the settings folder.
    static QString scanDataPath();
    // Removes a folder with everything in it, but only one that lies strictly below the scan
    // data folder; false when it was refused or could not be removed.
    static bool removeScanData(const QString& path);

    // The queue of the searches in my shares; only my own root has one.
    KShareTaskQueue* taskQueue() const { return _taskQueue; }
    // The queue of the signed-in user's root, or null outside a session.
    static KShareTaskQueue* myTaskQueue();

    // Reads my shared folders, one at a time, and announces sharedFoldersRead() after the last
    // (at once when there is none: connect before calling).
    void readSharedFolders();
    bool isReadingSharedFolders() const { return _reading; }

    // Asks the owner for the children of the node a path names (every connected computer of the
    // user for a path that names the user alone, the user then updating until each of them is
    // done; nobody for a computer that is not connected). A password given is kept for the
    // path's folder. byUser: the user asks, not this client on its own (after a change notice, at
    // a link-up): what the answer brings costs the contact nothing of her budget (KListingBudget).
    static void requestChildren(const KSharePath& path, const QString& password, qint32 tries, bool byUser = true);

    // The node of my shares that stands for a disk path, or null.
    static KSharedItem* sharedItemFromLocalPath(const QString& path);
    // The link that names the shared node of a disk path; empty when the path is not shared.
    static QUrl urlFromLocalPath(const QString& path);
    // The nodes of the list none of whose ancestors is in the list, in their order.
    static QList<KSharedItem*> simplifiedList(const QList<KSharedItem*>& items);

    QIcon icon() const override;
    KUserAccepted* user() const override;
    KUserConnection* connection() const override;

signals:
    void sharedFoldersRead();
    // A computer of the user told that one of its shared folders changed: views of that folder,
    // or of anything in it, list it again.
    void rootChildNeedRequest(KSharedItem* folder);

private slots:
    void nextSharedFolderReadFinished();

private:
    static void unInit();
    void readNextSharedFolder();

    static QIcon* _icon;
    QPointer<KUserAccepted> _user;
    KShareTaskQueue* _taskQueue = nullptr;
    std::unique_ptr<QDirIterator> _iterator;
    KSharedFolderMe* _folderReading = nullptr;
    bool _reading = false;
};
