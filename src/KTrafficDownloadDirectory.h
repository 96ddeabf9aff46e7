#pragma once
// The download of a contact's whole shared folder: it asks the contact for the folder's listing
// and takes the files of the tree from it. A file becomes a file download, a child of the folder
// download, only as the queue can take it: until then it waits in the folder download's list,
// which costs little more than its name, size and place. The folder download records that list
// and how far it got beside its local folder, and resumes from there after a restart without
// asking for the listing again. Its size, progress and state sum up its files', and what the user
// does to it is done to them. A listing passing its limits is refused, and a folder download that
// cannot take every file of its folder says so rather than ever calling itself complete.
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "KTrafficFolderState.h"
#include "KTrafficItem.h"

class KSharedItem;
class KTrafficDownloadFile;
class QDirIterator;
class QFileInfo;

class KTrafficDownloadDirectory : public KTrafficItem {
    Q_OBJECT
public:
    // The nodes of a listing that go in one turn once a folder download took its files.
    static constexpr int DROPPED_NODES_PER_TURN = 2500;
    // How often a folder waiting for room among the contact's listings looks whether it came.
    static constexpr int ROOM_RETRY_MS = 1000;
    // What a folder download takes: the entries its listing brings (files and directories alike),
    // and the files it downloads. Far above any folder one shares, far below what would exhaust
    // memory or the disk's state files.
    static int maxListingEntries;
    static int maxFiles;
    // The bytes of names and paths that the entries of one listing may make the client hold: the
    // names in my copy of the contact's tree, and each file's path in the folder's list and among
    // the files being downloaded. Room for about 180,000 files of names 20 characters long, 60
    // characters below the folder; far below what long names nested deep would hold.
    static qint64 maxListingBytes;
    // The longest path below the local folder that an entry of a listing may have, in characters:
    // as long as a whole path may be on some systems, far beyond what people share. Each file
    // download that a folder keeps to show holds its path several times over.
    static int maxPathLength;
    // The listing is walked a slice at a time between the other events, and files are made into
    // downloads a slice at a time: no more than this many, and for no longer than this, per slice.
    static int sliceDownloads;
    static int sliceMs;
    // The file downloads of a folder that are made and not complete at once: far more than the
    // queue starts from one computer, far fewer than a large folder holds.
    static int unfinishedDownloads;
    // The complete file downloads a folder keeps to show; the older ones are only counted.
    static int keptCompleteDownloads;
    // Complete downloads go, and further files are made, this many at a time at least (but a
    // folder's last ones): a quarter of the unfinished ones, one when those are fewer than 64.
    static qsizetype madeInBatchesOf() { return unfinishedDownloads >= 64 ? unfinishedDownloads / 4 : 1; }
    // Failed or paused file downloads make no progress: further files are made in their place. A
    // folder keeps this many failed ones to show; the older ones are set aside, their partial and
    // state files kept, and taken up again when the folder is resumed.
    static int keptFailedDownloads;

    // The local folder that receives the tree, the folder's share path, the contact's computer and
    // the folder's password.
    KTrafficDownloadDirectory(const QString& localFolder, const KSharePath& path, KUserConnection* connection,
                              const QString& password, KNetworkTraffic* traffic);
    ~KTrafficDownloadDirectory() override;

    QString localFolder() const { return _localFolder; }
    // Whether the folder keeps a record of itself beside its local folder: it names the folder, and
    // only files of that folder are its own.
    bool hasRecord() const { return _recorded; }
    // The folder's own state file, and the list of its files beside it.
    QString statePath() const;
    QString listPath() const;
    // The file downloads made so far and still kept.
    const QList<KTrafficDownloadFile*>& downloads() const { return _downloads; }
    // Every file of the folder: made, waiting to be made, and complete ones no longer kept.
    qint64 fileCount() const;
    qint64 waitingFiles() const { return _files.size() - _made; }

    QIcon icon() const override;
    QVariant data(int role) const override;
    qint64 size() const override;
    qint64 sizeTransfered() const override;
    QString nameString() const override;
    // Stopped because its files stopped for reasons of their own, the folder names the first of
    // them that failed, and why.
    QString stateString() const override;
    // Why the folder stopped: its own error, or else the first of its files that failed, by its
    // path below the local folder, with that file's error and how many others failed; empty when
    // neither gives a reason.
    QString failureString() const;

    // Asks the contact for the folder's listing; nothing while the contact's computer is away.
    void request();
    // Whether the contact's listing of the folder is awaited.
    bool awaitsListing() const;
    // Takes up what a state file of the folder recorded (files still to make, paused, files left
    // out); the password is taken back from the credential store, and until it is, no file is made.
    // The folder's files are taken up from their own state files next.
    void restore(const KTrafficFolderState& state);
    // While the files are taken up from their state files the folder waits, in the state of a new
    // item, and sums them up once those taken up at once are back. With damaged, the folder's own
    // record was there but could not be read: the folder says so, and is never complete.
    void beginTakeUp() { _takingUp = true; }
    void endTakeUp(bool damaged);
    // Paused by the user: so are its files, also those taken up later.
    bool isPaused() const { return _stopped == TRAFFICERROR_PAUSED; }
    // All its files go with it (deleted by the user, or at the session's end).
    bool isDeleting() const { return _deleting; }
    // The state files below the local folder that were not taken up at sign-in: each becomes a
    // file download of the folder, before any waiting file is made, as there is room.
    void takeUpLater(std::unique_ptr<QDirIterator> stateFiles);
    // Whether the file of that share-path text is one of those: its state file, not read yet, lies
    // where the folder put the file, and names it. Nothing is kept of the files not read.
    bool takesUpLater(const QString& path) const;
    // One file of the received listing into a local target below the local folder, to be made into
    // a download once recorded. False, and nothing taken, when the file is being downloaded
    // already, when the target would leave the local folder or when the folder takes no more files;
    // the last two leave the file out of the folder, which then never calls itself complete.
    // With replace, a file already at the target is replaced once the download is complete (and
    // kept until then); otherwise the download takes the next free name.
    bool createDownload(const QString& localPath, const KSharePath& path, qint64 size, const QDateTime& date,
                        bool replace = false);
    // The files added so far are all there are for now: the folder records them beside its local
    // folder, then makes them into downloads as the queue can take them.
    void filesAdded();
    // Every file below the received folder, each into the same place below the local folder, taken
    // a slice at a time (filesTaken() after the last); names that are not plain names are left out
    // with what lies below them.
    void createAllDownloads();
    bool isCreatingDownloads() const { return !_walk.isEmpty(); }

    // The folder download, of a folder at or above the node, that waits for the computer's listing
    // of that folder; null when none does. depth: how far below the folder the node lies; below:
    // the characters of its path below the folder, a separator after each name.
    static KTrafficDownloadDirectory* awaitingListing(const KSharedItem* node, const KUserConnection* computer,
                                                      int* depth, qsizetype* below);
    // Whether a page of so many records listing a node that far below the folder, that would make
    // the client hold so many bytes, is taken into the tree; once a page passes the limits, no more
    // is, and the folder download ends with an error when the listing is over.
    bool takesListing(int depth, qint32 records, qint64 bytes);
    // A page of the listing that the folder does not take, its listing cut or left out: while the
    // folder waits for room, what it would hold counts into the room its whole listing needs, so
    // that it asks again once there is room for all of it (or for all her budget holds alone); a
    // listing past the entries a folder takes is cut there and then.
    void listingDropped(qint32 records, qint64 bytes);
    // What a page of the listing that it took makes the client hold (KListingBudget).
    void listingTook(qint64 bytes) { _listingCost += bytes; }
    // Its listing was cut, or entries of it were left out: the pages below them find no node.
    bool leftListingOut() const { return _listingCut || _leftOut; }
    // Whether one entry of such a page, of that type and name, listed below a node whose path
    // below the folder takes so many characters, is taken into the tree. An entry named longer
    // than its file can be named here, or whose path is longer than maxPathLength, is left out,
    // and the folder never calls itself complete; an entry past the bytes a listing may hold
    // passes the limits as a page past them does.
    bool takesEntry(qsizetype below, qint32 type, const QString& name);
    // The listing passed a limit: the rest of it is dropped, and the folder takes none of it.
    void cutListing();
    // A page of the listing, that would make the client hold so many bytes, found no room among
    // the contact's listings: the folder waits its turn while its listing would fit her budget
    // alone, and is cut otherwise.
    void listingPastBudget(qint64 bytes);
    // Whether the contact's other folder downloads hold room among her listings: files waiting in
    // their lists (which go as they are made), and, unless only those count, a listing asked for
    // or held until its files are taken, or a turn taken before this folder's.
    bool othersHoldRoom(bool waitingFilesOnly) const;
    void addDownload(KTrafficDownloadFile* download);
    void removeDownload(KTrafficDownloadFile* download);
    void deleteDownload(KTrafficDownloadFile* download);
    // Deletes the files through the scheduler, which deletes the folder download after them: its
    // record stays for the next session (deleteByUser() takes it along).
    void deleteDownloads();
    // A state file of the folder reached the disk, or could not be written.
    void stateFileWritten(const QString& path);
    void stateFileFailed(const QString& path);

    void standby() override;
    void abort(int error) override;
    void tryQueue() override;
    void raiseError(int error) override;
    void msgEvent(short type, KCnxMsgIn* message) override;

signals:
    void directoryReceived(KTrafficDownloadDirectory* directory);
    void listingRequested(KTrafficDownloadDirectory* directory);
    void downloadAboutToBeAdded(KTrafficDownloadFile* download);
    void downloadAdded(KTrafficDownloadFile* download);
    void downloadAboutToBeRemoved(KTrafficDownloadFile* download);
    void downloadRemoved(KTrafficDownloadFile* download);
    void filesTaken();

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
    // The nodes listed for the folder alone go once nothing needs them: its files are taken, or
    // it took none. While another folder download of the computer lists or walks, only those
    // below this folder go, and none when one of the two folders holds the other.
    void dropListing();
    // Whether a folder download of the computer other than that one takes in a listing, or its
    // files from one, at that share path, above it or below it (anywhere, for an empty path).
    static bool listingInUse(const KNetworkTraffic* traffic, const KUserConnection* computer, const QString& below,
                             const KTrafficDownloadDirectory* except);
    static void dropListingInTurns(KNetworkTraffic* traffic, KUserConnection* computer, KSharedItem* root,
                                   const QString& below);
    // A file waiting in the list counts against the contact's listings (KListingBudget) from when
    // it is taken to when it is made into a download or the folder goes.
    static qint64 waitingFileCost(const KTrafficFolderState::File& file);
    // The first file of the list whose cost is counted: those made went, those recorded never came.
    qsizetype firstCharged() const { return qMax(_made, _chargedFrom); }
    void releaseWaitingFiles();
    // The folder's turn comes, or its walk goes on, once there is room.
    void onRoomTimer();
    // Records the files taken so far, which are made into downloads from then on.
    void recordFiles();
    void takeNextFiles();
    // createDownload() without the announcement: the walk announces a slice's files at once.
    bool takeFile(const QString& localPath, const KSharePath& path, qint64 size, const QDateTime& date, bool replace);
    // Retires complete downloads past those kept, then makes waiting files into downloads while
    // there is room, a slice at a time, each slice recorded before its downloads may start.
    void makeNextDownloads();
    bool makeDownload(const KTrafficFolderState::File& file, const QString& text);
    // A file of the folder that it cannot take or make.
    void leaveOut(const QString& localPath);
    // A failed download set aside: its share-path text (lower case, as the scheduler keys the files
    // being downloaded, one string for both), its state file, what it had and why it failed.
    struct SetAside {
        QString sharePath;
        QString statePath;
        qint64 size = 0;
        qint64 transferred = 0;
        int error = 0;
    };
    void setAside(KTrafficDownloadFile* download);
    // Counts a file set aside into the folder's sums, and among the files the scheduler knows are
    // being downloaded; or out of them (sign -1).
    void countSetAside(const SetAside& aside, int sign);
    // A file download's partial and state files, and its password, go.
    void forgetStateFile(const QString& statePath);
    // Takes a download set aside up again from its state file; false when that is gone.
    bool takeUpAgain(const SetAside& aside);
    // The share-path text of a file of the list.
    QString fileSharePath(const KTrafficFolderState::File& file) const;
    bool isBelow(const QFileInfo& wanted) const;
    void scheduleMaking();
    // Writes the folder's state (with the list when it changed) through the state writer; one
    // write at a time, a change meanwhile is written once it is done.
    void record();
    // The folder is done with, complete or deleted: its state files go.
    void forgetRecord();
    void forgetRecordWhenDone();
    // No file of the folder is left, and none is still to be taken up.
    bool leftWithoutFiles() const { return fileCount() == 0 && !_stateFiles; }
    // Stops the folder with an error, or lets it go on (none).
    void setStopped(int error);
    void childStateChanged(KTrafficItem* item);
    void uncount(int state);
    // How many files of the folder are in that state, counting those waiting to be made (waiting,
    // or paused with the folder) and the complete ones no longer kept.
    qsizetype filesInState(int state) const;
    int waitingState() const { return _stopped ? TRAFFICSTATE_ABORTED : TRAFFICSTATE_STANDBY; }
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
    // Entries of the listing taken so far, and the bytes of names and paths they hold. Cut once the
    // listing passed a limit: its rest is dropped, and the folder takes none of it. Left out once
    // files of the folder were left out: the listing or the tree passed a limit, or an entry or a
    // file could not be made.
    qint64 _listed = 0;
    qint64 _listedBytes = 0;
    // What the pages of the listing taken so far make the client hold (KListingBudget), and once
    // a page found no room, that page and every later one at most: the room the folder waits for.
    qint64 _listingCost = 0;
    bool _listingCut = false;
    bool _leftOut = false;
    bool _listingAsked = false;
    // The contact's listings had no room for this folder's listing, which would fit her budget
    // alone: the listing waits its turn (queued) and is asked again once her other folder
    // downloads hold none (but those stopped, which hold none) and there is room for the whole
    // listing; or the walk waits while their files go. A folder left out is one that does not fit
    // alone.
    bool _waitsForRoom = false;
    bool _walkWaitsForRoom = false;
    // Its listing is in and held until its files are taken from it (by its own walk or another's).
    bool _listingHeld = false;
    // The node of my copy of the contact's tree that the listing asked for fills: gone, the
    // listing did not all come.
    QPointer<KSharedItem> _listingNode;
    QList<WalkStep> _walk;
    // The walk and the making wait behind whatever else is due, sockets and painting included.
    QTimer _sliceTimer;
    QTimer _makeTimer;
    QTimer _roomTimer;
    // The folder's files in the order they were added; the first _made were made into downloads
    // (their entries emptied), the others wait, their sizes summed.
    QList<KTrafficFolderState::File> _files;
    qsizetype _made = 0;
    // The files of the list from there on were taken in this session, and count against the
    // contact's listings; those before came from the folder's record.
    qsizetype _chargedFrom = 0;
    qint64 _waitingSize = 0;
    // Complete downloads in the order they completed; those past the kept ones are deleted and
    // only counted.
    QList<KTrafficDownloadFile*> _complete;
    qint64 _retiredFiles = 0;
    qint64 _retiredSize = 0;
    // Failed downloads in the order they failed, and those set aside.
    QList<KTrafficDownloadFile*> _failed;
    QList<SetAside> _setAside;
    qint64 _setAsideSize = 0;
    qint64 _setAsideTransferred = 0;
    QMap<int, qsizetype> _setAsideErrors;
    // How many of those set aside are still to be taken up again since the folder was resumed.
    qsizetype _toTakeUpAgain = 0;
    // The last batch of files made ran out of its slice with room left: the next turn goes on.
    bool _batchGoesOn = false;
    // Likewise for the complete downloads that go.
    bool _dropGoesOn = false;
    // The error the folder was stopped with (paused, or a record it could not write): its waiting
    // files share it, and no file is made meanwhile. Its waiting files then hold no room among the
    // contact's listings, as those of a folder taken up from its record: it may stay stopped for
    // good, and her other folders would wait for it as long.
    int _stopped = TRAFFICERROR_NONE;
    // The folder keeps a record of itself once it has taken files, or was taken up from one.
    bool _recorded = false;
    // Its record could not be read back: it stays for the user to see, and the folder is never
    // complete.
    bool _damaged = false;
    bool _takingUp = false;
    bool _listChanged = false;
    bool _recordPending = false;
    bool _recordAgain = false;
    // State files of the folder still to take up; the folder is not complete while there are.
    std::unique_ptr<QDirIterator> _stateFiles;
    // Downloads made since the last record: they start once a record that counts them is written.
    QList<QPointer<KTrafficDownloadFile>> _unrecorded;
    bool _passwordStored = false;
    bool _waitingForPassword = false;
};
