#pragma once
// The download of a contact's whole shared folder: it asks the contact for the folder's listing
// and, once the listing is in, one file download per file of the tree becomes its child. Its size,
// progress and state sum up its children's, and what the user does to it is done to them.
// A listing passing its limits is refused, and a folder download that cannot take every file of
// its folder says so rather than ever calling itself complete.
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTimer>

#include "KTrafficItem.h"

class KSharedItem;
class KTrafficDownloadFile;

class KTrafficDownloadDirectory : public KTrafficItem {
    Q_OBJECT
public:
    // What a folder download takes: the entries its listing brings (files and directories alike),
    // and the files it downloads. Far above any folder one shares, far below what would exhaust
    // memory or the disk's state files.
    static int maxListingEntries;
    static int maxFiles;
    // Downloads are made a slice at a time between the other events: no more than this many, and
    // for no longer than this, per slice.
    static int sliceDownloads;
    static int sliceMs;

    // The local folder that receives the tree, the folder's share path, the contact's computer and
    // the folder's password.
    KTrafficDownloadDirectory(const QString& localFolder, const KSharePath& path, KUserConnection* connection,
                              const QString& password, KNetworkTraffic* traffic);
    ~KTrafficDownloadDirectory() override;

    QString localFolder() const { return _localFolder; }
    const QList<KTrafficDownloadFile*>& downloads() const { return _downloads; }

    QIcon icon() const override;
    QVariant data(int role) const override;
    qint64 size() const override { return _size; }
    qint64 sizeTransfered() const override { return _transferred; }
    QString nameString() const override;

    // Asks the contact for the folder's listing; nothing while the contact's computer is away.
    void request();
    // A folder download taken up from the state files of its files: the files whose state never
    // reached the disk are known only to the contact's listing, which is asked for again. The
    // files of the listing that are neither being downloaded nor already under their name are
    // downloaded again, from nothing; until then the folder is not complete.
    void resumeListing();
    // Whether the contact's listing of the folder is awaited.
    bool awaitsListing() const;
    // One file of the received listing into a local target below the local folder. Nothing when
    // the file is being downloaded already, or when the target would leave the local folder. With
    // replace, a file already at the target is replaced once the download is complete (and kept
    // until then); otherwise the download takes the next free name.
    KTrafficDownloadFile* createDownload(const QString& localPath, const KSharePath& path, qint64 size,
                                         const QDateTime& date, bool replace = false);
    // Every file below the received folder, each into the same place below the local folder, a
    // slice at a time (downloadsCreated() after the last); names that are not plain names are left
    // out with what lies below them.
    void createAllDownloads();
    bool isCreatingDownloads() const { return !_walk.isEmpty(); }

    // The folder download, of a folder at or above the node, that waits for the computer's listing
    // of that folder; null when none does. depth: how far below the folder the node lies.
    static KTrafficDownloadDirectory* awaitingListing(const KSharedItem* node, const KUserConnection* computer,
                                                      int* depth);
    // Whether a page of so many records listing a node that far below the folder is taken into
    // the tree; once a page passes the limits, no more is, and the folder download ends with an
    // error when the listing is over.
    bool takesListing(int depth, qint32 records);
    void addDownload(KTrafficDownloadFile* download);
    void removeDownload(KTrafficDownloadFile* download);
    void deleteDownload(KTrafficDownloadFile* download);

    void standby() override;
    void abort(int error) override;
    void tryQueue() override;
    void raiseError(int error) override;
    void msgEvent(short type, KCnxMsgIn* message) override;

signals:
    void directoryReceived(KTrafficDownloadDirectory* directory);
    void downloadAboutToBeAdded(KTrafficDownloadFile* download);
    void downloadAdded(KTrafficDownloadFile* download);
    void downloadAboutToBeRemoved(KTrafficDownloadFile* download);
    void downloadRemoved(KTrafficDownloadFile* download);
    void downloadsCreated();

public slots:
    void deleteByUser() override;
    void downloadStateChanged();
    void downloadBlockAdded(qint64 bytes);

protected:
    void StallTraffic(quint8 code) override;

private:
    void onMsgRequestDirectoryOk(KCnxMsgIn* message);
    void onUserConnected();
    void onUserDisconnected();
    void createNextDownloads();
    void childStateChanged(KTrafficItem* item);
    void uncount(int state);
    void setSummaryError();
    // The summary state, but never completed while files of the folder were left out.
    void setSummaryState(int state, int error);

    // One folder of the tree being walked, and how far its children are.
    struct WalkStep {
        QPointer<const KSharedItem> node;
        QString localFolder;
        int depth = 0;
        qsizetype next = 0;
    };

    QString _localFolder;
    qint64 _size = 0;
    qint64 _transferred = 0;
    QList<KTrafficDownloadFile*> _downloads;
    // Each child's state as counted, and how many children are in each state: the summary follows
    // a folder of many files without walking them on every change of one.
    QHash<const KTrafficDownloadFile*, int> _counted;
    QHash<int, qsizetype> _inState;
    // Set while the user deletes children one by one: the last one takes the folder download along.
    bool _deleting = false;
    // Entries of the listing taken so far; set once the listing or the tree passed a limit.
    qint64 _listed = 0;
    bool _tooLarge = false;
    QList<WalkStep> _walk;
    // Taken up from its state files: the listing is asked for again and walked without the files
    // already there; set until that walk is over (or the contact refused the folder).
    bool _resuming = false;
    bool _listingAsked = false;
    // The next slice waits behind whatever else is due, sockets and painting included.
    QTimer _sliceTimer;
};
