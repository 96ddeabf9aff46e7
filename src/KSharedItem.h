#pragma once
// A node of a share tree. Each user has one tree: the user's share root, one node per computer of
// the user, the shared folders of each computer, and the directories and files inside them. My own
// tree is built from my disk and its nodes are local; a contact's tree mirrors what the contact
// lists and its nodes are not. A node owns its children; the totals (size, files, new files) of
// local nodes and of roots and computers climb the tree when a child is attached or detached.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <atomic>
#include <memory>

#include "KItem.h"

class KCnxMsgIn;
class KListingBudget;
class KCnxMsgOut;
class KSharedCustom;
class KSharedFolder;
class KTrafficItem;
class KUserAccepted;
class KUserConnection;
class KUserShare;
class QReadWriteLock;

enum ESharedType : qint32 {
    SHAREDTYPE_USERSHARE = 0,
    SHAREDTYPE_SHAREDFOLDER = 1,
    SHAREDTYPE_DIRECTORY = 2,
    SHAREDTYPE_FILE = 3,
    SHAREDTYPE_CONNECTIONSHARE = 4,
};

// Pending operations and conditions of a node, shown on it until they end.
enum ESharedState : quint32 {
    SHAREDSTATE_RENAMING = 0x1,
    SHAREDSTATE_DELETING = 0x2,
    SHAREDSTATE_CREATINGDIRECTORY = 0x4,
    SHAREDSTATE_UPDATING = 0x8,
    SHAREDSTATE_INCOMPLETE = 0x10,
};

class KSharedItem : public KItem {
    Q_OBJECT
public:
    // Every computer node carries this item id; a contact's share root carries -1.
    static constexpr int CONNECTIONSHARE_ID = 1000000000;
    // The next automatic item id; ids are never reused within a run. Scans draw ids on pool threads.
    static std::atomic<int> nextId;
    // Most records one object list message carries.
    static constexpr int LIST_RECORDS = 16;
    // Most bytes one object list message carries, its head included, so that with the cipher's
    // padding and a relay's wrapping it still fits in one frame.
    static constexpr int LIST_BYTES = 60000;
    // Guards the customisations of my nodes, which share tasks read from pool threads.
    static QReadWriteLock readWriteLock;

    // An id of 0 draws the next automatic id (and starts both versions at 1); any other id is
    // kept (a contact's node, a computer node, a placeholder) and both versions start at 0.
    KSharedItem(ESharedType type, const QString& name, bool local, int id);
    ~KSharedItem() override;

    ESharedType type() const { return _type; }
    bool isUserShare() const { return _type == SHAREDTYPE_USERSHARE; }
    bool isSharedFolder() const { return _type == SHAREDTYPE_SHAREDFOLDER; }
    bool isDirectory() const { return _type == SHAREDTYPE_DIRECTORY; }
    bool isFile() const { return _type == SHAREDTYPE_FILE; }
    // A file and not a download arriving (whose node stands for its state file).
    bool isCompleteFile() const { return isFile() && !testState(SHAREDSTATE_INCOMPLETE); }
    bool isConnectionShare() const { return _type == SHAREDTYPE_CONNECTIONSHARE; }
    bool isContainer() const { return isSharedFolder() || isDirectory(); }
    // This computer's node: the only local computer node.
    bool isConnectionShareMe() const { return isConnectionShare() && _local; }
    bool isLocal() const { return _local; }

    // The tree.
    KSharedItem* father() const { return _father; }
    QList<KSharedItem*> children() const { return _children; }
    qsizetype childCount() const { return _children.size(); }
    // A silent attach announces nothing on the ancestors: for subtrees that a scan builds on a pool
    // thread before anybody sees them.
    void addChild(KSharedItem* child, bool silent = false);
    // Detaches a child without destroying it; a silent removal announces nothing on the ancestors.
    void removeChild(KSharedItem* child, bool silent = false);
    // Destroys a child with its whole subtree, depth first.
    void deleteChild(KSharedItem* child, bool silent = false);
    // Destroys every child, or those of the list that are children, each as deleteChild would. The
    // list of children and the index of names change once for all of them, and views hear of them
    // all at once first: a contact's folder of 200,000 files goes in one pass.
    void deleteChildren(bool silent = false);
    void deleteChildren(const QList<KSharedItem*>& doomed, bool silent = false);
    // Takes children of a contact's tree out of it as deleteChildren does, announced the same way
    // with all that lies below them, for listings nothing needs: they are freed on later turns of
    // the event loop, a slice of a few milliseconds at a time, or as soon as the room they take is
    // wanted (freeDropped). Until then they count in all contacts' total (KListingBudget).
    void dropChildren();
    void dropChildren(const QList<KSharedItem*>& going);
    // Frees nodes dropped earlier until that many bytes of the listings they held are free, or
    // none is left.
    static void freeDropped(qint64 bytes);
    // Destroys nodes wherever they are, with their subtrees: those of one father leave it at once,
    // and a node inside another that goes goes with that one.
    static void deleteNodes(const QList<KSharedItem*>& nodes, bool silent = false);
    KSharedItem* searchChild(int id) const;
    KSharedItem* searchChild(const QString& name) const;
    // Among the direct children first, then depth first.
    KSharedItem* searchId(int id) const;
    bool isAncestorOf(const KSharedItem* item) const;
    bool isSiblingOf(const KSharedItem* item) const;
    KUserShare* userShare() const;
    // The shared folder that holds the node (the folder itself for a folder); set once.
    KSharedFolder* sharedFolder() const { return _sharedFolder; }
    void setSharedFolder(KSharedFolder* folder);

    // Versions that tell a contact what changed since the version it holds.
    quint32 childrenVersion() const { return _childrenVersion; }
    void setChildrenVersion(quint32 version) { _childrenVersion = version; }
    quint32 itemVersion() const { return _itemVersion; }
    void setItemVersion(quint32 version) { _itemVersion = version; }
    // The node changed in a way contacts must see: up to the root, each father's children
    // version goes up by one and the node below it takes that value as its item version.
    void raiseVersions();

    bool scanMark() const { return _scanMark; }
    void setScanMark(bool mark) { _scanMark = mark; }
    QDateTime addedDate() const { return _addedDate; }
    void setAddedDate(const QDateTime& date) { _addedDate = date; }
    qint64 size() const { return _size; }
    qint32 fileCount() const { return _fileCount; }
    qint32 newFileCount() const { return _newFileCount; }
    bool hasThumbnailPicture() const { return hasThumbnail; }

    quint32 state() const { return _state; }
    bool testState(quint32 bits) const { return (_state & bits) != 0; }
    // Sets or clears state bits; when that changed anything, the node announces its actions and
    // itself as modified. True when something changed.
    bool changeState(quint32 bits, bool set);

    // Texts.
    // Kept by the node itself rather than as its object name, which costs every node an extra block.
    QString name() const override { return _name; }
    QString path() const override;
    QString prettyPath() const override;
    // The disk path of one of my nodes (not the share root).
    QString localPath() const;
    // The disk folder of my shared folder that holds the node, which its file must not leave
    // through a link; empty for nodes that are not in a folder of mine.
    QString sourceFolder() const;
    void setName(const QString& name);
    virtual QString displayName() const;
    virtual QString nameString() const;
    virtual QString fileWeightString() const;
    // The password to put into requests about the node: the one known for a contact's protected
    // folder; empty for roots, computers and my own nodes.
    QString passwordForMsg() const;

    virtual bool canBrowse() const;
    // The user whose tree holds the node, and the computer it lives on (null for mine).
    virtual KUserAccepted* user() const = 0;
    virtual KUserConnection* connection() const = 0;
    // The part of the node's wire record that depends on its type; the reader answers whether
    // anything changed.
    virtual bool updateSpecificsFromMsg(KCnxMsgIn* message);
    virtual void addSpecificsToMsg(KCnxMsgOut& message) const;

    // The owner's customisation; null until the node has one.
    KSharedCustom* custom() const { return _custom; }
    // Applies a customisation text (only the elements it holds change anything).
    void setCustom(const QString& text);
    QString customTags() const;
    KThumbnail* createThumbnail() override;

    // What a node keeps of a contact's record: all of it, or what a download uses, the owner's
    // rating, tags and comments read and dropped (and a customisation the node had left as it is).
    enum class Kept { Whole, ForDownload };
    // The item record of the node, as it travels in sharing, search and thumbnail messages.
    void addToMsg(KCnxMsgOut& message) const;
    // Reads the record's fields after id, type and name into this node, announcing what changed.
    void updateFromMsg(KCnxMsgIn* message, Kept kept = Kept::Whole);
    // Reads one whole record of a child of this node: the child updated or built, or null.
    KSharedItem* updateChildFromMsg(KCnxMsgIn* message);
    // The same, once the caller has read the record's id, type and name.
    KSharedItem* updateChildFromMsg(KCnxMsgIn* message, qint32 id, qint32 type, const QString& name,
                                    Kept kept = Kept::Whole);
    // Whether a record may carry that type: the rest of a record of any other type cannot be read.
    static bool isRecordType(qint32 type);
    // Reads the rest of a record of that type (after id, type and name) that is not taken, so that
    // the records after it can be read.
    static void skipRecord(KCnxMsgIn* message, qint32 type);
    // Reads the records of an object list about this node, whose count the caller read; a count
    // of 0 closes the list.
    void updateChildrenFromMsg(KCnxMsgIn* message, quint32 version, qint32 count);
    // What taking so many records would add to what this node's children hold of their owner's
    // listing (KListingBudget): each record's cost, less what the child of its name costs already.
    // Reads them.
    qint64 recordsGrowth(KCnxMsgIn* message, qint32 count) const;
    // Lists to a contact the children it may see that changed after the version it holds, in
    // messages of at most LIST_RECORDS records and LIST_BYTES bytes, then an empty closing list.
    // Answers the children listed: a whole tree is listed one node at a time, as the link has
    // room, by whoever walks it.
    QList<const KSharedItem*> sendChildrenToUser(KUserAccepted* user, KUserConnection* connection,
                                                 quint32 version) const;
    // The chain of nodes from my computer's node down to this one, in one message.
    void sendObjectPathToUser(KUserAccepted* user, KUserConnection* connection) const;

    // The actions the node offers now, and running those that belong to the node.
    QList<int> actions() const override;
    bool doAction(int id, QWidget* parent) override;
    // Requests to the contact who owns the node; each marks the nodes pending until answered.
    void requestRename(const QString& name);
    void requestCreateDirectory();
    void requestDeleteChildren(const QList<KSharedItem*>& children);

    // The views that show the node's children now. A listing that no view shows, and that nothing
    // else holds, may give its room back when a contact's listings are short of it, and is asked
    // for again at its next opening.
    void addView() { ++_views; }
    void removeView();
    bool isShown() const { return _views > 0; }
    // Drops the listings below the node that nothing needs now: no view shows them or a node in
    // them, no transfer holds them, no answer to an ask is coming for them; keep and what lies
    // above it stay. Each goes with its version, so that the next opening asks for all of it.
    // Answers whether anything at or below the node is needed.
    bool dropUnneededListings(const KSharedItem* keep);

    // Whether the node was listed only for a folder download, its record not kept whole: nobody
    // shows it, and it goes once the download took its files (dropKeptForDownload).
    bool isKeptForDownload() const { return _keptForDownload; }
    // Deletes the nodes below this one that were listed only for a folder download, but none a
    // view listed, nor what lies above such a node: at most that many, taken off it; true once
    // none is left.
    bool dropKeptForDownload(int& most);
    // The nodes below this one listed only for a folder download are about to go, once it took its
    // files: they no longer count as held, only as room taken until they go (KListingBudget).
    void setListingAside();

    // Transfers attached to the node (not owned).
    QList<KTrafficItem*> trafficItems() const { return transferList(); }
    void addTrafficItem(KTrafficItem* item);

signals:
    void modified();
    void newFileCountModified();
    void aboutToBeDeleted(KSharedItem* item);
    void childAdded(KSharedItem* child);
    void childModified(KSharedItem* child);
    void childAboutToBeRemoved(KSharedItem* child);
    // Children about to go at once, in their order; each is announced again as it goes.
    void childrenAboutToBeRemoved(const QList<KSharedItem*>& children);
    // A contact refused the children for a missing or wrong password (the tries so far).
    void childrenProtected(int tries);
    void childrenUpdated();

public slots:
    void emit_modified() override;
    void emit_newFileCountModified();
    void emit_aboutToBeDeleted();
    void removeTrafficItem(KTrafficItem* item);

protected:
    void setSize(qint64 size) { _size = size; }
    // A new size of an attached node: the totals above it follow, and announce it.
    void resize(qint64 size);
    void setFileCount(qint32 count) { _fileCount = count; }
    void setNewFileCount(qint32 count) { _newFileCount = count; }

private:
    // Roots, computers and my own nodes keep totals of what lies below them; a contact's folders
    // and directories keep the totals their records carry.
    bool keepsTotals() const;
    void addToTotals(const KSharedItem* child, int sign, bool announce);
    void moveTotals(qint32 files, qint64 size, qint32 newFiles, int sign, bool announce);
    // This node and each ancestor announce that their totals changed.
    void announceTotals(bool newFiles);
    QString pathOf(bool pretty) const;
    void indexChild(KSharedItem* child);
    void unindexChild(KSharedItem* child, const QString& name);
    // Whether nodes taken out of the tree are freed at once or in turns.
    enum class Going { Now, InTurns };
    static constexpr int DROP_SLICE_MS = 4;
    static QList<KSharedItem*> s_dropped;
    void takeAllChildren(bool silent, Going going);
    void takeChildren(const QList<KSharedItem*>& doomed, bool silent, Going going);
    // The children are out of the list and the index already.
    void destroyDetached(const QList<KSharedItem*>& children, bool silent, Going going);
    static void planDroppedFrees();
    // Frees the node dropped last; answers the bytes of listings it held.
    static qint64 freeLastDropped();
    static void freeAllDropped();
    // The child a record describes, read whole; null when it was skipped. *readable turns false
    // when the rest of the message cannot be read (an unknown type).
    KSharedItem* readChildRecord(KCnxMsgIn* message, bool* readable);
    KSharedItem* readChildRecord(KCnxMsgIn* message, qint32 id, qint32 type, const QString& name, bool* readable,
                                 Kept kept = Kept::Whole);
    void sendChildrenList(KUserConnection* connection, const QList<const KSharedItem*>& children) const;
    // What the node holds of its owner's listing counts against the owner's listings, from when
    // it is read to when it leaves the tree (KListingBudget); a node of mine counts nothing.
    KListingBudget* listingBudget() const;
    qint64 listingCost() const;
    void chargeListing();
    void releaseListing();
    // What the node holds goes to the listings dropped and not freed yet, until it is freed.
    void dropListing();
    // Whether the node's listing may go now (a computer's folder list whose answer is coming may not).
    virtual bool mayDropListing() const { return true; }
    // Whether a placeholder's listing was asked for and is still to come: a view's (the node is
    // updating) or a folder download's, at the node or below it among placeholders.
    bool awaitsListing() const;
    // The node's listing went to make room (a computer's list then waits longer before it is asked
    // for again on this client's own).
    virtual void listingDropped() { }
    // The connected computer of a contact's node, or null (and logged) for a request.
    KUserConnection* requestConnection() const;
    int folderAccess() const;
    bool isBeingDownloaded() const;
    const QList<KTrafficItem*>& transferList() const;

    KSharedFolder* _sharedFolder = nullptr;
    KSharedItem* _father = nullptr;
    QList<KSharedItem*> _children;
    struct NameEntry {
        KSharedItem* first = nullptr;
        qsizetype count = 0;
    };
    // The first child of each name and how many have it, for a contact's nodes (see indexChild).
    QHash<QString, NameEntry> _childrenByName;
    quint32 _childrenVersion;
    quint32 _itemVersion;
    QDateTime _addedDate;
    qint64 _size = 0;
    qint32 _fileCount = 0;
    qint32 _newFileCount = 0;
    ESharedType _type;
    quint32 _state = 0;
    // Packed together: a scan makes a node per file.
    bool _scanMark = false;
    bool _local;
    bool _keptForDownload = false;
    bool _listingSetAside = false;
    // What the node counts against its owner's listings now.
    qint32 _listingBytes = 0;
    // In the padding after the figure above.
    quint8 _views = 0;
    KSharedCustom* _custom = nullptr;
    // Made for the first transfer: few nodes ever have one.
    std::unique_ptr<QList<KTrafficItem*>> _trafficItems;
    QString _name;
};
