#pragma once
// One of my own shared folders: a folder of my disk that I offer to contacts under a name of its
// own. Its definition lives in one settings file per folder in the account's data folder, its
// password in the desktop's credential store. It decides who may see it and at which level, and
// tells connected contacts when that changes.
#include <QDateTime>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

#include "KScanCache.h"
#include "KSharedFolder.h"

class KGroup;
class KSharedFile;
class KUser;
class QDomElement;
namespace utils {
struct DirectoryEntry;
}

class KSharedFolderMe : public KSharedFolder {
    Q_OBJECT
public:
    static constexpr int MAX_NAME_LENGTH = 200;

    // Builds a folder from a "sharedfolder" element (a settings file's root, or the element of the
    // shared-folder editor) and starts reading it; readFinished() tells when it is ready to be
    // attached under this computer's node. Nothing is saved here.
    explicit KSharedFolderMe(const QDomElement& element);
    ~KSharedFolderMe() override;

    QString source() const { return _source; }
    bool recursive() const { return _recursive; }
    QStringList excludedFolders() const { return _excludedFolders; }
    bool forAllGroups() const { return _forAllGroups; }
    QList<KGroup*> groups() const { return _groups; }
    bool forMyOtherDevices() const { return _forMyOtherDevices; }
    bool availableFromHttp() const { return _availableFromHttp; }
    QDateTime creationDate() const { return addedDate(); }

    // Where the folder's settings file and scan data are kept.
    static QString settingsFile(const QString& name);
    QString settingsFile() const { return settingsFile(name()); }
    QString cacheFolder() const;

    // Writes the settings file (atomically: a failed write leaves the old file) and keeps the
    // password in the credential store. False, with settingsError(), when the file failed.
    bool saveSettings();
    // After a change: raises the versions, saves, tells every connected contact with access to
    // drop the folder and ask for it again, and resumes.
    void saveSettingsAndResume();
    // Applies an element of the shared-folder editor; the source and creation date never change.
    void changeSettings(const QDomElement& element);
    void changeGroups(bool forAllGroups, bool forMyOtherDevices, const QList<KGroup*>& groups);
    void changeName(const QString& name);
    // Stops sharing: removes the settings file, the stored password and the scan data, and tells
    // contacts. The shared files on disk are not touched.
    void deleteSettings();
    // A settings file of the older form held the password in the clear: the file is written
    // again at once without it, and the password goes into the credential store, which is asked
    // again every storeRetryMs while it cannot take it.
    void movePasswordToStore();
    static int storeRetryMs;
    // The nodes (files and directories) that walks give one folder at most: what lies beyond is
    // not listed, and the log says so once. Ten times a folder of 100,000 files; a runaway tree (a
    // mount that lists without end) stops there instead of taking the computer's memory.
    static int maxWalkNodes;

    // The error text for a proposed name, empty when it is acceptable; the given folder's own
    // name does not count as taken.
    static QString validateName(const QString& name, const KSharedFolderMe* folder);
    // The name can name a folder, its settings file and its scan data: the checks of
    // validateName but the one against the other folders.
    static bool isValidName(const QString& name);
    // Whether the scan may list a name: never "." and "..", links (".lnk"), the partial files of
    // downloads, folder download lists nor state files being written. A download's state file is
    // listed: it stands for the file arriving, as an incomplete file.
    static bool isFileNameValid(const QString& name);
    // A name a contact may give to what it writes into my folders: a plain name the scan lists,
    // never hidden, and never one of a transfer's own files in any letter case.
    static bool isWritableName(const QString& name);
    // The node of this folder that stands for a disk path inside its source, or null.
    KSharedItem* searchItemFromLocalPath(const QString& path) const;

    // A password that the credential store could not give back still protects the folder, and
    // then no password opens it until one is set again.
    bool isProtected() const override;
    bool passwordMatches(const QString& given) const override;
    bool isPasswordUnavailable() const { return _passwordUnavailable; }
    // Read, and found without its directory (a drive unplugged, a directory removed): contacts are
    // neither shown it nor served from it until the directory is back.
    bool isSourceMissing() const { return _startupPending == 0 && !canBrowse(); }

    // Changes of the settings, and of the folder's nodes by anything but a rescan, are made while
    // updates are paused: a running rescan is waited for and its findings dropped, and the share
    // task queue waits too. The last resume runs a rescan asked for meanwhile.
    void pauseUpdate();
    void resumeUpdate();
    bool isUpdatePaused() const { return _pauseCount.load() > 0; }
    // For good (the folder is going): no rescan starts again.
    void stopUpdate();
    // Stops the start-up read and drops its nodes: readFinished() will not come.
    void stopRead();
    bool isUpdateRunning() const { return _updateRunning; }
    // A rescan runs, or one was asked for that waits for it or for the end of a pause.
    bool isUpdatePending() const { return _updateRunning || _updateWanted; }
    // A change that the directory watches do not show but was found otherwise (a file written or
    // dated again in place): the whole folder is rescanned, as the watches' changes are, once
    // changes have been quiet a while.
    void watchedDirectoryChanged();
    // A directory whose listing found files being written (a log, a download) is listed again for
    // its changes once they have settled, and this long after that listing at the latest: contacts
    // hear of a file that keeps growing once a hold at most.
    static int growingHoldMs;
    // A new list of excluded directories (full disk paths); a changed list asks for a rescan.
    void setExcludedFolders(const QStringList& folders);
    // A node's customisation changed: its versions go up and contacts are told.
    static void incItemVersion(KSharedItem* item);

    // Ends a walk of one directory: entries not seen are dropped, with the cache directories of
    // dropped directories; true when anything was dropped.
    static bool removeNotScanned(const QString& cacheDirectory, KScanCache::Map& map);
    // Removes a cache directory with everything in it; only below the scan data folder.
    static void removeFolder(const QString& path);

    // The level a user has (0 none), as it would be without the given group.
    int accessForUser(const KUser* user, const KGroup* except) const;
    QList<KUserAccepted*> connectedUsersWhoHaveAccess() const;
    void sendModifiedToUser(KUserAccepted* contact) const;
    void sendModifiedToUsersWhoHaveAccess() const;
    // Replaces the group settings and tells those who lose access; saves nothing.
    void setGroups(bool forAllGroups, bool forMyOtherDevices, const QList<KGroup*>& groups);
    QString groupsString() const;

    QVariant data(int role) const override;
    bool doAction(int id, QWidget* parent) override;
    KUserAccepted* user() const override;

signals:
    void readFinished();
    // Saving the settings file or keeping the password failed; the text says why, for the user.
    void settingsError(const QString& message);

public slots:
    // Asks for a rescan of the source; one runs at a time, none while paused or not browsable.
    void updateSource();
    void userAddedToGroup(KUser* user, KGroup* group);
    void userAboutToBeRemovedFromGroup(KUser* user, KGroup* group);
    void removeGroup(KGroup* group);

private slots:
    void readSourceFinished();
    void updateSourceFinished();

private:
    enum StartupStep { STEP_PASSWORD = 0x1, STEP_SOURCE = 0x2 };
    // How deep a walk has come.
    struct WalkPath;
    // The directories of one walk still being listed, and what they found.
    struct WalkRun;
    // A directory that a rescan lists for the changes its watch showed.
    struct Target;
    // A file that a listing found being written, as last looked at.
    struct Written {
        QString path;
        qint64 size = 0;
        QDateTime modified;
    };
    // A directory held while files in it are being written, since its listing found them so.
    struct Hold {
        QElapsedTimer since;
        QList<Written> files;
    };
    // How a directory whose watch showed changes is looked at: listed, or first only its date
    // compared with the one known, for a directory listed before it was watched.
    enum class Look { CHECK, LIST };
    // The names one directory listed, and the cache files known to hold exactly those names.
    struct ListedNames;
    struct KnownCaches;

    // Pool side of the scan.
    void readSourceFromFather(WalkRun& run, KSharedItem* father, const QString& path, const QString& cacheDirectory,
                              const WalkPath& walk);
    // Deep: every directory below is compared too. Otherwise each of them has a watch of its own.
    void compareSourceFromFather(WalkRun& run, KSharedItem* father, const QString& path, const QString& cacheDirectory,
                                 const WalkPath& walk, bool deep);
    void compareSourceFromCreated(KSharedItem* father, const QString& path, const QString& cacheDirectory,
                                  const WalkPath& walk);
    void readWalk();
    // The whole folder when no targets are given.
    void updateWalk(const QList<Target>& targets);
    void compareTarget(WalkRun& run, const Target& target);
    void listDirectory(const QString& path, const WalkPath& walk, ListedNames& names, const std::function<bool()>& go,
                       const std::function<void(const utils::DirectoryEntry&)>& visit) const;
    // Prunes and, when needed, writes the cache of a directory whose listing is complete.
    void finishCache(const QString& cacheDirectory, KScanCache::Map& map, bool changed, KScanCache::Stamp stamp,
                     const ListedNames& names);
    // Whether a walk keeps an entry of a directory it lists (which then gets a node, and is gone
    // into when it is a directory).
    bool lists(const QString& directory, const utils::DirectoryEntry& entry, const WalkPath& walk) const;
    KSharedItem* newNode(const utils::DirectoryEntry& entry, const QDateTime& added);
    // Takes room for one more node of the walk; false, said once, when the folder holds all it may.
    bool takeWalkRoom();
    // Before a walk: its room is what the folder may hold beyond the nodes it holds. After it: once
    // the folder is below its bound again, reaching it is said again.
    void startWalkRoom();
    void endWalkRoom();
    // Main-thread side.
    void clearItemsToUpdate();
    void dropChangesInGoneDirectories();
    void sendDeleted(const QList<qint32>& ids) const;
    void sourceGone();
    void watchSource();
    // Watching the folder's directories, by their disk paths: every directory of a recursive folder
    // is watched for its own entries. Said: one the user chose, whose absence the log tells.
    void watchDirectories(const QStringList& paths, bool said);
    void forgetDirectories(const QStringList& paths);
    // The disk paths of the directories at and below a node of the folder.
    QStringList directoriesBelow(const KSharedItem* node, bool withItself) const;
    void watchedChanged(const QString& watch);
    // Changes wait for a quiet time before they are rescanned.
    void changesCame();
    void rescanForChanges();
    void directoriesToLook(const QStringList& paths, Look look);
    // Holds the directories where the last rescan found files being written, and lists again those
    // whose files settled or whose hold is over.
    void holdWhileWritten(const QList<QPair<QString, QList<Written>>>& directories);
    void lookAtHolds();
    // Asks for a rescan of what waits: the whole folder, or the directories whose changes came.
    void askRescan();
    void startRescan();
    // What a rescan cut by a pause was to look at waits again.
    void walkCut();
    QList<Target> targetsOf(const QHash<QString, Look>& directories);
    QString cacheDirectoryOf(const KSharedItem* node) const;
    void postUpdate();

    static QList<KGroup*> groupsOf(const QDomElement& element);
    static QString nameFormatError(const QString& name);
    QString passwordKey(const QString& name) const;
    bool writeSettingsFile();
    void storePassword();
    void writePasswordToStore(bool moved);
    void readPassword();
    void passwordRenamed(const QString& oldName);
    void renameFiles(const QString& oldName, const QString& newName);
    void readSource();
    void startupStepDone(int step);
    void reportError(const QString& message);

    QString _source;
    bool _recursive = true;
    QStringList _excludedFolders;
    bool _forAllGroups = false;
    QList<KGroup*> _groups;
    bool _forMyOtherDevices = false;
    bool _availableFromHttp = false;
    bool _passwordUnavailable = false;
    // The credential store may hold an entry for the folder under its current name.
    bool _passwordInStore = false;
    // The store failed to take the password the folder holds: it is asked again later.
    bool _passwordNotStored = false;
    int _ownerId = 0;
    int _startupPending = 0;
    // A settings file that a rename could not move; removed once the new one is written.
    QString _staleSettingsFile;
    // Raised by pauseUpdate() and stopUpdate(); the rescan walk reads it before every entry.
    std::atomic<int> _pauseCount {0};

    // Scan state.
    QFutureWatcher<void> _readWatcher;
    std::atomic<int> _readStopped {0};
    // The incomplete files the read found, to carry the downloads running into them once it is over.
    QList<KSharedItem*> _incompleteFiles;
    QFutureWatcher<void> _updateWatcher;
    bool _updateWanted = false;
    bool _updateRunning = false;
    // The watches of the folder's directories, by the watcher's name of each (a canonical path):
    // the disk paths of the folder that lead there, and the reverse. The directory that holds the
    // source is watched for the source going or coming back.
    QHash<QString, QStringList> _pathsOfWatch;
    QHash<QString, QString> _watchOfPath;
    QString _parentWatch;
    // What the next rescan looks at: the whole folder, or the directories whose watches showed
    // changes; and what the running one looks at, which waits again should a pause cut it.
    bool _wholeRescan = false;
    QHash<QString, Look> _directoriesToLook;
    bool _walkWhole = false;
    QHash<QString, Look> _walkDirectories;
    // Every directory is watched anew after the next rescan: the source's link leads elsewhere.
    bool _rewatchAll = false;
    // Changes wait until they have been quiet a while, or since the first of them was shown for a
    // few seconds at the latest; the quiet time also spaces two rescans for changes.
    QTimer _quietTimer;
    QElapsedTimer _lastChange;
    QElapsedTimer _changesWaiting;
    bool _rescanAfterThis = false;
    // The source directory's date when a walk last listed it (walks only).
    QDateTime _sourceDate;
    // The source came back after it went: the next rescan tells contacts even if it finds nothing.
    bool _sourceBack = false;
    QList<QPair<KSharedItem*, KSharedItem*>> _itemsToAdd;
    QList<QPair<KSharedFile*, QPair<qint64, QDateTime>>> _itemsToModify;
    QList<KSharedItem*> _itemsToDelete;
    // Directories whose date changed, the directories where the walk found files new, changed or
    // still being written (listed again once they are quiet), and the source, when it is a link,
    // with where it leads now.
    QList<QPair<KSharedItem*, QDateTime>> _directoriesToRedate;
    QStringList _unsettled;
    QList<QPair<QString, QString>> _linksSeen;
    // The directories where the walk found files being written, with those files.
    QList<QPair<QString, QList<Written>>> _beingWritten;
    QHash<QString, Hold> _holds;
    QTimer _holdTimer;
    // Lets a rescan of an unchanged directory skip reading its cache file.
    std::unique_ptr<KnownCaches> _knownCaches;
    // The nodes the running walk may still make, below 1 once it has made all it may.
    std::atomic<qint64> _walkRoom {0};
    std::atomic<bool> _walkBoundSaid {false};
};
