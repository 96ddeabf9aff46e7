#pragma once
// The node of one computer of a contact (or of another device of mine) in my mirror of that
// user's share tree. It holds what that computer lists while the computer is connected and
// forgets it when the computer goes. Every sharing message of the computer comes here: its
// requests are served against my own tree, its answers and notices are applied below this node.
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include "KConnectionShareAbstract.h"

class KCnxMsgIn;
class KSharePath;
class KTrafficDownloadDirectory;

class KConnectionShare : public KConnectionShareAbstract {
    Q_OBJECT
public:
    // When the folder list of a computer that connected is asked for, and asked again while it
    // has not come.
    static int requestDelayMs;
    static int retryDelayMs;
    // The children a node takes from the listings of a computer: far more than any folder holds,
    // far fewer than would exhaust memory.
    static int maxChildren;
    // The shared folders a computer's folder list gives, asked for by itself at each link-up: a
    // computer whose owner shared more would watch more folders than a system lets one program
    // watch by default. An answer is read no further than that many records.
    static int maxFolders;
    // A folder list that was not taken whole (dropped to make room, or pages of it refused) is asked
    // for again on this client's own only after this long, twice as long each time it is dropped
    // again, up to the most: else a computer that announces a change every few seconds makes this
    // client take in its whole list every few seconds.
    static int relistWaitMs;
    static int relistWaitMostMs;

    explicit KConnectionShare(KUserConnection* connection);
    ~KConnectionShare() override;

    // Takes every message of the sharing family from the computer; true for any type.
    bool msgEvent(qint16 type, KCnxMsgIn* message);
    // An ask for a listing went to the computer: the user's, of that node, or one of this client's
    // own (target null: a folder download's). The pages of its answer are taken as asked for, up to
    // what one contact's listings may hold; past that, or for nodes nobody waits for, as sent
    // unasked. The user's cost her nothing (KListingBudget).
    void askSent(const KSharedItem* target, bool byUser);
    // Whether an ask for the computer's folder list may go out now: not while the pages of an
    // answer are coming, since a second answer could end first and cut the first short. An ask
    // held back so is made once that answer has ended.
    bool mayAskFolders();
    // The computer's folder list gives its room back to another contact's listing, unless a view
    // shows it: the folders nothing needs go, an answer still coming is taken for nobody, and the
    // whole list is asked for again when it is next needed (a view opens the computer, a change
    // notice, the next link), as a computer's list always is, though on this client's own only
    // after the wait of a list dropped.
    void dropFolderList(const KSharedItem* keep);

    QIcon icon() const override;
    bool canBrowse() const override;
    QString displayName() const override;
    KUserAccepted* user() const override;
    KUserConnection* connection() const override;

signals:
    // A change notice named a shared folder of this computer.
    void rootChildNeedRequest(KSharedItem* folder);

public slots:
    // Asks for the computer's folder list shortly, and again later while it has not come: not
    // before the wait of a list dropped ends, nor while what the contact's pages cost holds her
    // back (holdMs).
    void OnRequestSharedFolders();
    // Empties the node, so that the next listing of the computer is complete, and asks for nothing
    // more until the computer is back.
    void OnReset();

private:
    // Requests of the computer, served against my own tree. A listing waits for room on the link.
    void onMsgRequestObjects(KCnxMsgIn* message);
    void serveListing(const KSharePath& path, quint32 version, const QString& text, const QString& password,
                      qint32 tries);
    void onMsgRenameObject(KCnxMsgIn* message);
    void onMsgCreateDirectory(KCnxMsgIn* message);
    void onMsgDeleteObjects(KCnxMsgIn* message);
    // Answers and notices of the computer, applied to my mirror of its shares.
    void onMsgObjectsModified(KCnxMsgIn* message);
    void onMsgObjectsDeleted(KCnxMsgIn* message);
    void onMsgObjectList(KCnxMsgIn* message);
    // A page of so many bytes answers an ask for the node (null: a folder download's, below what
    // it left out): the user's while what its answer may bring lasts, else this client's while the
    // answers' room lasts; past both it was sent unasked. ended: the node's listing ends with it.
    void takeAsAnswer(const KSharedItem* target, qint64 bytes, bool ended);
    // Whether a page that costs so much for that node fits what the contact's listings may still
    // hold, once the listings nothing needs made room; said once when it does not.
    bool fitsBudget(qint64 cost, const KSharedItem* target);
    // The folder download awaiting this computer's listing that did not take the node the path
    // names, its listing cut or entries left out; null when none.
    KTrafficDownloadDirectory* belowListingLeftOut(const KSharePath& path) const;
    // A page of the computer's folder list; false when some of its folders were refused.
    bool takeFolders(KCnxMsgIn* message, qint32 count);
    // A page of a node's listing that only a folder download asked for; below: the characters of
    // the node's path below the folder.
    void takeDownloadPage(KSharedItem* node, KTrafficDownloadDirectory* directory, qsizetype below,
                          KCnxMsgIn* message, qint32 count);
    // The answer to an ask for the folder list has ended: an ask held back meanwhile goes now.
    void endFolderList();
    // The answer went, and with it the rest of what came for it; an ask held back behind it goes:
    // the user's at once, this client's own as askOwn allows.
    void answerGone();
    // The check, retryDelayMs after an ask or the first page of an answer, that the list came.
    void checkFolderList();
    // An ask of the folder list made on this client's own: not before what holds it back ends.
    void askOwn();
    // How long this client's own asks of the list still wait: the wait of a list dropped, and what
    // the contact's pages cost (KListingBudget).
    qint64 holdMs() const;
    // The list was not taken whole: the next wait is longer.
    void listDropped();
    // What change notices start, once what the contact's pages cost allows it.
    void actOnNotices();
    void onMsgObjectListProtected(KCnxMsgIn* message);
    void onMsgObjectListNotFound(KCnxMsgIn* message);
    void onMsgRequestRefused(KCnxMsgIn* message, quint32 pending);
    void onMsgDeleteObjectsError(KCnxMsgIn* message);
    void onMsgObjectPath(KCnxMsgIn* message);

    // The node an answer names below this computer; null (and logged) for anything else.
    KSharedItem* answerTarget(const KSharePath& path) const;
    // The contact on whose behalf a request is served.
    KUserAccepted* requester() const;
    // Asks the computer for its folder list now.
    void requestFolders();
    // Not while the pages of the folder list are coming: the rest of them would fill a list cut.
    bool mayDropListing() const override { return !_foldersComing; }
    void listingDropped() override { listDropped(); }

    QPointer<KUserConnection> _connection;
    // One ask of the folder list to come, and one check that it came, for any number of reasons to
    // ask: a computer that sends change notices without end makes no more than that.
    QTimer _requestTimer;
    QTimer _retryTimer;
    // The ask to come sets the check once it goes; the check was set by an ask of this node's own,
    // which it makes again when no list came.
    bool _retryWanted = false;
    bool _retryAsks = false;
    // An ask of this node's own is being made; an ask held back behind an answer was the user's;
    // the last ask that went was this node's own.
    bool _asking = false;
    bool _askedByUser = false;
    bool _ownAsk = false;
    // The list's drops in a row, when it may be asked for again on this client's own, and since
    // when it is held whole.
    int _drops = 0;
    QDeadlineTimer _relistAt;
    QElapsedTimer _wholeSince;
    // The records the answer being read carried so far.
    qint64 _folderRecords = 0;
    // Change notices waiting for the contact's pages to be paid back, and the folders they named.
    QTimer _noticeTimer;
    bool _noticePending = false;
    QSet<qint32> _noticedFolders;
    // The folder list being answered: pages of it came and its end has not; when the last page
    // came; whether an ask waits for its end; whether some of its folders were refused, so that
    // its end keeps the version held and the next ask brings them again.
    bool _foldersComing = false;
    QElapsedTimer _lastFolderPage;
    bool _askAgain = false;
    bool _foldersRefused = false;
    // The nodes a view asked to list of which a page was dropped: the listing's end leaves their
    // version unset, so that the next opening asks for all of it again.
    QSet<qint32> _cutListings;
    // What the pages of the answers to this client's asks may still bring before they count as sent
    // unasked, and, of the nodes the user asked to list, what their pages may bring free of charge.
    qint64 _answerRoom = 0;
    QHash<qint32, qint64> _userAsks;
    // What the message being read was to her budget.
    enum class Sent { Unasked, Asked, AskedByUser };
    Sent _sent = Sent::Unasked;
};
