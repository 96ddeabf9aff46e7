#pragma once
// The transfer scheduler of the session: keeps every transfer item by id, starts queued items
// within the limits, grants the per-second upload allowance, sums the busy items' speeds and
// keeps the session's totals, and takes the peer messages of the transfer family.
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <initializer_list>
#include <utility>

#include "KComputerTally.h"
#include "net/messageTypes.h"

class KCnxMsgIn;
class KNetwork;
class KServerCommand;
class KSharePath;
class KTrafficDownloadDirectory;
class KTrafficDownloadFile;
class KTrafficDownloadFileFromUpload;
class KTrafficDownloadSource;
class KTrafficItem;
class KTrafficStateWriter;
class KTrafficUploadAbstract;
class KUserAccepted;
class KTrafficUserUpload;
class KUserConnection;

// The transfer options as the options page shows them (the speed limit in KB/s).
struct _TNetworkTrafficSettings {
    int maxUploads = 4;
    int maxUploadsPerUser = 1;
    bool limitUploadSpeed = false;
    int uploadSpeedLimit = 0;
    bool limitUploadSpeedWhileIdle = false;
    int maxDownloads = 32767;
    int maxDownloadsPerUser = 1;
    QString downloadPath;
    bool preAllocateDownloads = false;
    bool downloadSound = true;
};

class KNetworkTraffic : public QObject {
    Q_OBJECT
public:
    // A queue pass yields to the event loop once it has worked longer than this; tests that
    // count what whole passes do raise it.
    static constexpr int QUEUE_PASS_BUDGET_MS = 10;
    static int queuePassBudgetMs;
    static constexpr int NEW_SECOND_INTERVAL = 1000;
    // A second's upload allowance is let out in this many equal parts, one at each step of the
    // second, each at least two whole blocks. Small parts: when the receiver moves to another
    // offset (its stripe met another source's bytes), what was sent of the part past that point is
    // lost; at the highest limit, 1 MiB a second, a part is 26 KiB.
    static constexpr int ALLOWANCE_SLICES = 40;
    static constexpr int QUEUE_INTERVAL = 100;
    static constexpr int ANIMATION_INTERVAL = 500;
    static constexpr qint64 MAX_UPLOAD_BLOCK = 8192;
    static constexpr int SEARCH_CRC_INTERVAL = 1000;
    // A contact's source searches are ignored while my share tasks are this many.
    static constexpr int MAX_SHARE_TASKS = 0x4000;
    // Pushes one contact computer may have waiting with me at once.
    static constexpr int MAX_PENDING_PUSHES = 256;
    // Unfinished uploads I serve one contact computer, one per file it asked for: as many as a
    // folder download of the largest folder it may take needs, and no more (further requests are
    // refused with "Quota reached").
    static inline int servedUploadsPerComputer = 10000;
    // Bytes per second: the 50 KB/s the options page offers to a user who only ticks the limit.
    static constexpr qint64 DEFAULT_UPLOAD_SPEED_LIMIT = 50 * 1024;

    explicit KNetworkTraffic(KNetwork* network);
    ~KNetworkTraffic() override;

    // The options of the signed-in user's account, read once that user is known.
    void readSettings();
    QString downloadPath() const { return _downloadPath; }
    int maxDownloads() const { return _maxDownloads; }
    int maxUploads() const { return _maxUploads; }
    int maxDownloadsPerUser() const { return _maxDownloadsPerUser; }
    int maxUploadsPerUser() const { return _maxUploadsPerUser; }
    bool downloadSound() const { return _downloadSound; }
    bool preAllocateDownloads() const { return _preAllocateDownloads; }
    bool limitUploadSpeed() const { return _limitUploadSpeed; }
    bool limitUploadSpeedWhileIdle() const { return _limitUploadSpeedWhileIdle; }
    // Bytes per second.
    qint64 uploadSpeedLimit() const { return _uploadSpeedLimit; }
    _TNetworkTrafficSettings settings() const;
    void setSettings(const _TNetworkTrafficSettings& settings);
    // Brings the busy items within the limits and starts a queue pass.
    void onSettingsChanged();
    // The folder of the push uploads' records.
    QString uploadPath() const;

    void addTrafficItem(KTrafficItem* item);
    // Deletes an item with its children.
    void deleteTrafficItem(KTrafficItem* item);
    // Downloads the file of a contact's share that the share-path text names into the download
    // folder; the download started, or null when the path names no file of a connected contact.
    // With replace, a file already at the target is replaced once the download is complete (and
    // kept until then); otherwise the download takes the next free name.
    KTrafficDownloadFile* startDownloadFile(const QString& path, bool replace = false);
    // Downloads a contact's folder with its whole tree into the download folder: asks for the
    // listing; the folder download, or null when the path names no folder of a connected contact.
    KTrafficDownloadDirectory* startDownloadDirectory(const QString& path);
    // Starts the download a start-up link names: two backslashes, the user name and the file's
    // path with backslashes.
    void downloadItemFromUrl(const QString& link);
    KTrafficDownloadSource* downloadSourceFromPath(const QString& path) const;
    // Every download source that takes the file from that share path, of downloads complete or not.
    QList<KTrafficDownloadSource*> downloadSourcesFromPath(const QString& path) const;
    // A contact caught sending other bytes than the computer the user chose is taken as a further
    // source of no download again for the rest of the session, from none of her computers.
    void distrustAsFurtherSource(const KUserAccepted* contact);
    // Whether her answer to a search for further sources is refused; the first refusal of each
    // contact is said in the log.
    bool refusesAsFurtherSource(const KUserAccepted* contact);
    // True while a download that is not complete yet takes the file from that share path, or a
    // folder download has it still to make or to take up: a file is never downloaded twice at once,
    // while one downloaded before may be downloaded again.
    bool isBeingDownloaded(const QString& path) const;
    // The files folder downloads have still to make, or set aside to take up again, one share-path
    // text each.
    void addWaitingFile(const QString& path, KTrafficDownloadDirectory* directory);
    void removeWaitingFile(const QString& path, const KTrafficDownloadDirectory* directory);
    // Room for that many more at once: a folder's walk does not grow the table step by step.
    void reserveWaitingFiles(qsizetype more);
    // The folder download that has the file of that share-path text still to make, set aside, or
    // left in a state file it has still to take up; null when none has.
    KTrafficDownloadDirectory* folderWaitingFor(const QString& path) const;
    // Whether a state file that no download of this session owns, at that target or at a name the
    // target would have given way to ("name (2).ext"), names the file of that share-path text.
    bool hasLeftStateFile(const QString& target, const QString& path) const;
    KTrafficDownloadFile* downloadFromStatePath(const QString& statePath) const;
    // The folder download of a contact's folder, by the folder's share-path text.
    KTrafficDownloadDirectory* downloadDirectoryFromPath(const QString& path) const;
    // The push upload whose file is, or will be, at that share-path text of the contact's tree.
    KTrafficUserUpload* userUploadFromDestination(const QString& destination) const;
    // Pushes local files into contacts' folders: pairs of a local file path and the share-path
    // text of the folder that receives it, all with that folder's password.
    void uploadItems(const QList<std::pair<QString, QString>>& files, const QString& password);
    // The one push upload of a local file, or the push upload of that name
    // (\\contact\^^Upload0000001a\file); null when there is none or several.
    KTrafficUserUpload* userUploadFromPath(const QString& path) const;
    void changeSourcePath(KTrafficDownloadSource* source, const KSharePath& path);
    // A selection reduced to the items to act on: a child only when its parent is not selected.
    static QList<KTrafficItem*> simplifiedList(const QList<KTrafficItem*>& list);
    // Clears the completed transfers.
    void deleteUnusedTraffics();
    // The folder download's target for a name received from a peer, kept inside the base folder
    // and free of any other download's files; empty when the name is no plain file name. With
    // replace, a file already there does not count as taken; with takeUpLeftovers, neither do a
    // partial and a state file that no transfer of this session owns (a push announced again
    // resumes from them).
    QString downloadTarget(const QString& base, const QString& name, bool replace = false,
                           bool takeUpLeftovers = false) const;
    // The local folder of a folder download for a folder name received from a peer: that folder
    // of the download folder, also when it is there from before (the files it holds already are
    // asked about one by one), unless a file or a link has the name or another folder download is
    // still filling it; then the next free name.
    QString directoryTarget(const QString& name) const;
    // The files contacts are pushing into my folders, and those they pushed in this session.
    const QList<KTrafficDownloadFileFromUpload*>& receivedPushes() const { return _receivedPushes; }

    void addNeedSearchCrcItem(KTrafficDownloadFile* file);
    const QList<KTrafficDownloadFile*>& needSearchCrcItems() const { return _needSearchCrcItems; }
    QTimer* searchCrcTimer() { return &_searchCrcTimer; }
    void addShutdownItem(KTrafficItem* item);
    void removeShutdownItem(KTrafficItem* item);
    void cancelAllShutdowns();
    const QList<KTrafficItem*>& shutdownItems() const { return _shutdownItems; }

    // Restores every unfinished download from the state files of the download folder.
    void readTraffics();
    // Restores one push upload from its record file.
    void uploadItemFromXml(const QString& recordPath);
    // Restores the state files below one subfolder of the download folder as one folder download,
    // no more of them at once than it keeps unfinished; it takes the others up as they finish.
    KTrafficDownloadDirectory* readDownloadsDirectory(const QString& folderPath);
    // Restores one download: top level without a folder path, otherwise a file of the folder
    // download given, or of a new one when none is; the folder download. A state file below the
    // folder that names no file of the folder download's folder is left alone.
    KTrafficDownloadDirectory* downloadItemFromStateFile(const QString& statePath, const QString& folderPath = QString(),
                                                         KTrafficDownloadDirectory* directory = nullptr);
    // The same for a state file that no download of this session writes: read without waiting
    // for the state writer.
    KTrafficDownloadDirectory* takeUpStateFile(const QString& statePath, const QString& folderPath = QString(),
                                               KTrafficDownloadDirectory* directory = nullptr);
    // Restores a folder download from its own state file beside the local folder, with the files it
    // had still to make; null when there is none or it cannot be restored, and then damaged tells
    // whether a state file is there that cannot be read.
    KTrafficDownloadDirectory* downloadDirectoryFromStateFile(const QString& folderPath, bool* damaged = nullptr);

    QList<KTrafficItem*> items() const { return _itemsById.values(); }
    KTrafficItem* trafficItem(int id) const { return _itemsById.value(id); }
    const QList<KTrafficItem*>& queuedItems() const { return _queuedItems; }
    const QList<KTrafficItem*>& busyItems() const { return _busyItems; }
    // Busy items of a kind, on one peer computer or, with no computer, on all of them.
    int busyItems(int kind, const KUserConnection* connection) const;
    int busySources(const KUserConnection* connection) const;
    int busyUploads(const KUserConnection* connection) const;
    // Whether a contact other than that one waits for an upload slot below her share: while one
    // does, a contact's computers together take no more than maxUploadsPerUser slots, so that one
    // contact with many computers cannot keep every slot.
    bool anotherContactWaits(const KUserAccepted* contact) const;
    // The busy uploads to all the computers of that contact.
    int busyUploadsOfContact(const KUserAccepted* contact) const;

    // The part of the wanted size that an upload may send now, taken off this second's allowance
    // while the speed limit applies, and no more of it than the part of the second gone by lets
    // out; when that part holds it back, uploadAllowanceReleased() follows at the next part.
    qint64 allowedSizeForUpload(qint64 wanted);
    qint64 uploadAllowance() const { return _uploadAllowance; }
    qint64 uploadBlockSize() const { return _uploadBlockSize; }
    int animationStep() const { return _animationStep; }
    // Kilobytes per second, as the busy items measure them.
    double downloadSpeed() const { return _downloadSpeed; }
    double uploadSpeed() const { return _uploadSpeed; }
    double maxDownloadSpeed() const { return _maxDownloadSpeed; }
    double maxUploadSpeed() const { return _maxUploadSpeed; }

    // Every data block received by a source or sent by an upload is counted here.
    void addDownloadedBytes(qint64 bytes);
    void addUploadedBytes(qint64 bytes);
    // Kibibytes moved since sign-in.
    qint64 downloadedTotal() const { return _downloadedBytes / 1024; }
    qint64 uploadedTotal() const { return _uploadedBytes / 1024; }
    // The totals and peaks that the sign-out command reports.
    void addTotalsTo(KServerCommand* command) const;

    // Gives an item a fresh id: messages for its former exchange no longer reach it.
    void changeItemId(KTrafficItem* item);
    // Puts a queued upload in front of the queue, making room by re-queueing a busy upload.
    void uploadItemNow(KTrafficItem* upload);

    // Writes the downloads' state files away from the GUI thread.
    KTrafficStateWriter* stateWriter() const { return _stateWriter; }

    // Runs a queue pass within that delay: a pass due sooner keeps its time.
    void scheduleQueuePass(int delayMs);

    QTimer* newSecondTimer() { return &_newSecondTimer; }
    QTimer* queueTimer() { return &_queueTimer; }
    QTimer* animationTimer() { return &_animationTimer; }

    // Takes every message of the transfer family; true for any type.
    bool msgEvent(short type, KCnxMsgIn* message, KUserConnection* connection);
    void sendErrorToUser(KUserConnection* connection, int itemId, int error) const;
    // One transfer message of 32-bit fields, with priority, to a peer computer (nothing without one).
    static void sendTrafficMsg(KUserConnection* connection, EMessageType type, std::initializer_list<qint32> fields);

signals:
    void newSecondStarted();
    // More of this second's allowance is let out (between two newSecondStarted()).
    void uploadAllowanceReleased();
    void trafficSpeedChanged(double downloadSpeed, double uploadSpeed);
    void trafficItemAboutToBeAdded(KTrafficItem* item);
    void trafficItemAdded(KTrafficItem* item);
    void trafficItemAboutToBeRemoved(KTrafficItem* item);
    void trafficItemRemoved(KTrafficItem* item);
    void trafficItemModified(KTrafficItem* item);
    // Every transfer the user chose to wait for is complete.
    void shutdownRequested();

public slots:
    void removeTrafficItem(KTrafficItem* item);
    void trafficItemStateChanged(KTrafficItem* item, qint32 oldState);
    void checkShutdown();
    void startNewSecond();
    void startNextQueuedItem();
    void animateBusyItems();
    void nextNeedSearchCrc();
    // A state file reached the disk, or could not be written: its download stops with a write error.
    void stateFileWritten(const QString& statePath);
    void stateFileFailed(const QString& statePath);

private:
    // The contact's computer a state file's share-path text names (the contact's first when it
    // names none), with the path read against it; null, logged with the state file's path, when
    // there is none.
    KUserConnection* restoredComputer(const QString& text, const QString& statePath, KSharePath& path) const;
    void addBusyItem(KTrafficItem* item);
    // Keeps the count of queued sources per computer as a source enters or leaves the queue.
    void countQueuedSource(KTrafficItem* item, bool queued);
    // How many of the queued items are sources that cannot start while the busy items stay:
    // all of them at the downloads' limit, else those of the computers given.
    qsizetype queuedSourcesHeldBack(const QSet<const KUserConnection*>& fullComputers) const;
    void removeBusyItem(KTrafficItem* item);
    void updateUploadBlockSize();
    // While another upload waits for a slot that it could take, the busy uploads below the floor
    // of progress are queued again behind it.
    void requeueSlowUploads();
    // The contacts waiting for an upload slot below their share, each with the slots she could
    // take: her queued uploads that her computers' limit lets start, up to maxUploadsPerUser
    // over all her computers.
    QHash<qint32, int> contactsWaitingForUploads() const;
    // While the upload slots are all taken and contacts wait below their share, the newest
    // uploads of contacts holding more than theirs are queued again, one for each slot wanted.
    void shareUploadSlotsAmongContacts();
    void onMsgForTrafficItem(short type, KCnxMsgIn* message, KUserConnection* connection);
    void onMsgRequestObject(KCnxMsgIn* message, KUserConnection* connection);
    void onMsgRequestDirectory(KCnxMsgIn* message, KUserConnection* connection);
    struct FolderListing;
    // Lists what the link has room for; true once the listing and its confirmation are sent, or
    // the listing refused.
    bool continueFolderListing(FolderListing& listing, KUserConnection* connection) const;
    void onMsgSearchObject(KCnxMsgIn* message, KUserConnection* connection);
    void onMsgUploadObject(KCnxMsgIn* message, KUserConnection* connection);
    // The upload, finished or not, that serves that contact computer the file, or null.
    KTrafficUploadAbstract* servedUpload(const KUserConnection* connection, const QString& key) const;
    void forgetServedUpload(const KTrafficItem* item);

    KTrafficStateWriter* _stateWriter;
    QString _downloadPath;
    int _maxDownloads = 32767;
    int _maxUploads = 4;
    int _maxDownloadsPerUser = 1;
    int _maxUploadsPerUser = 1;
    bool _downloadSound = true;
    bool _preAllocateDownloads = false;
    bool _limitUploadSpeed = false;
    bool _limitUploadSpeedWhileIdle = false;
    qint64 _uploadSpeedLimit = DEFAULT_UPLOAD_SPEED_LIMIT;
    qint64 _uploadAllowance = 0;
    // Since the allowance was last refilled; the part of it let out follows this clock.
    QElapsedTimer _secondClock;
    QTimer _allowanceSliceTimer;
    qint64 _uploadBlockSize = MAX_UPLOAD_BLOCK;
    QMap<int, KTrafficItem*> _itemsById;
    QMap<QString, KTrafficDownloadDirectory*> _directoriesByPath;
    // Keyed as the sources are: the folder downloads' files still to make or set aside.
    QHash<QString, KTrafficDownloadDirectory*> _waitingByPath;
    // A completed download gives its path up to a new download of the same file, and both stay
    // until they are cleared, in any order: a path may hold several sources, the newest first.
    QMultiMap<QString, KTrafficDownloadSource*> _sourcesByPath;
    // The contacts caught sending other bytes as further sources, by user id, each with whether a
    // refusal of hers was said.
    QHash<int, bool> _distrustedSources;
    QMap<QString, KTrafficDownloadFile*> _filesByStatePath;
    QMap<QString, KTrafficUserUpload*> _uploadsByDestination;
    QMultiMap<QString, KTrafficUploadAbstract*> _uploadsByPath;
    QList<KTrafficDownloadFileFromUpload*> _receivedPushes;
    // The unfinished uploads served to each contact computer, and the computer each one counts for.
    KComputerTally _servedUploads;
    QList<KTrafficDownloadFile*> _needSearchCrcItems;
    QList<KTrafficItem*> _shutdownItems;
    QTimer _searchCrcTimer;
    QList<KTrafficItem*> _queuedItems;
    QList<KTrafficItem*> _busyItems;
    int _busyUploadsCount = 0;
    int _busySourcesCount = 0;
    QTimer _newSecondTimer;
    QTimer _queueTimer;
    // The last pass ran out of time: it pauses for a whole interval, whatever frees a slot.
    bool _pausedAfterFullPass = false;
    // Items appended to the queue so far.
    qint64 _queueAppends = 0;
    // The queued downloads' sources by the computer they were counted for: a pass stops once every
    // item left waits for a computer already at its limit, instead of trying each of thousands.
    KComputerTally _queuedSources;
    QTimer _animationTimer;
    int _animationStep = 0;
    double _uploadSpeed = 0;
    double _downloadSpeed = 0;
    double _maxUploadSpeed = 0;
    double _maxDownloadSpeed = 0;
    qint64 _uploadedBytes = 0;
    qint64 _downloadedBytes = 0;
};
