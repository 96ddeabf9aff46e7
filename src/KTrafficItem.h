#pragma once
// Base of every transfer: folder and file downloads, download sources and uploads. It holds what
// they share (kind, peer computer, the peer's item id, state and error, the speed window) and
// answers the two transfer messages every kind understands.
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>

#include "KItem.h"
#include "KSharePath.h"

class KCnxMsgIn;
class KNetworkTraffic;
class KUserAccepted;
class KUserConnection;

enum ETrafficType : int {
    TRAFFICTYPE_DIRECTORY = 0,
    TRAFFICTYPE_DOWNLOAD = 1,
    TRAFFICTYPE_SOURCE = 2,
    TRAFFICTYPE_UPLOAD = 3,
};

// Bit 0x20 marks the busy states, bit 0x10 the queued ones.
enum ETrafficState : int {
    TRAFFICSTATE_COMPLETED = 1,
    TRAFFICSTATE_STANDBY = 2,
    TRAFFICSTATE_ABORTED = 3,
    TRAFFICSTATE_QUEUED = 20,
    TRAFFICSTATE_REMOTEQUEUED = 21,
    TRAFFICSTATE_REQUEST = 38,
    TRAFFICSTATE_PREPARE = 39,
    TRAFFICSTATE_UPLOAD = 40,
    TRAFFICSTATE_DOWNLOAD = 41,
};

// Bit 0x80 marks an error that the peer reported.
enum ETrafficError : int {
    TRAFFICERROR_NONE = 0,
    TRAFFICERROR_FILENOTFOUND = 1,
    TRAFFICERROR_FILEMODIFIED = 2,
    TRAFFICERROR_FILEEXISTS = 3,
    TRAFFICERROR_READ = 4,
    TRAFFICERROR_WRITE = 5,
    TRAFFICERROR_PROTECTED = 6,
    TRAFFICERROR_DELETED = 7,
    TRAFFICERROR_UNKNOWNUSER = 8,
    TRAFFICERROR_NODESTINATION = 9,
    TRAFFICERROR_ACCESSDENIED = 10,
    TRAFFICERROR_QUOTAOVERFLOW = 11,
    TRAFFICERROR_DISKFULL = 13,
    TRAFFICERROR_QUOTAREACHED = 14,
    TRAFFICERROR_PAUSED = 16,
    // A folder download that could not take every file of its folder (its listing passed what a
    // folder download takes, or a file could not be made); never sent to a peer.
    TRAFFICERROR_TOOMANYFILES = 17,
    // A folder download whose own record could not be read back; never sent to a peer.
    TRAFFICERROR_DAMAGEDRECORD = 18,
    TRAFFICERROR_REMOTE = 0x80,
};

class KTrafficItem : public KItem {
    Q_OBJECT
public:
    static constexpr int STATE_BUSY_BIT = 0x20;
    static constexpr int STATE_QUEUED_BIT = 0x10;
    // Samples kept in the speed window: the last 15 whole seconds and the one in progress.
    static constexpr int SPEED_WINDOW = 16;

    // Ids are never reused within a run.
    static int nextId;

    KTrafficItem(int kind, bool controlledByMe, const KSharePath& path, KUserConnection* connection,
                 KNetworkTraffic* traffic);
    // A path given as its local text form, kept unparsed.
    KTrafficItem(int kind, bool controlledByMe, const QString& path, KUserConnection* connection,
                 KNetworkTraffic* traffic);
    ~KTrafficItem() override;

    int kind() const { return _kind; }
    KNetworkTraffic* traffic() const { return _traffic; }
    bool isControlledByMe() const { return _controlledByMe; }
    int state() const { return _state; }
    int error() const { return _error; }
    bool isBusy() const { return (_state & STATE_BUSY_BIT) != 0; }
    bool isStandby() const { return _state == TRAFFICSTATE_STANDBY; }
    bool isCompleted() const { return _state == TRAFFICSTATE_COMPLETED; }
    bool isDownload() const { return _kind == TRAFFICTYPE_DOWNLOAD; }
    bool isDirectory() const { return _kind == TRAFFICTYPE_DIRECTORY; }
    KUserConnection* connection() const;
    KUserAccepted* user() const;
    // A fresh id from the scheduler: messages for the former exchange no longer reach the item.
    void renumber(int id) { setId(id); }
    int remoteId() const { return _remoteId; }
    void setRemoteId(int id) { _remoteId = id; }
    double speed() const { return _speed; }
    int remainingTime() const { return _remainingTime; }
    const KSharePath& sharePath() const { return _path; }
    void setSharePath(const KSharePath& path);
    QString password() const { return _password; }
    void setPassword(const QString& password) { _password = password; }
    QDateTime date() const { return _date; }
    void setDate(const QDateTime& date) { _date = date; }
    bool shutdownAtEnd() const { return _shutdownAtEnd; }
    void setShutdownAtEnd(bool set) { _shutdownAtEnd = set; }
    void setConnection(KUserConnection* connection);
    // True while the item's computer is reached through the relay.
    virtual bool isConnectedViaVpn() const;

    QIcon icon() const override;
    QString path() const override;
    QString prettyPath() const override;
    QVariant data(int role) const override;
    KThumbnail* createThumbnail() override;
    QList<int> actions() const override;
    bool doAction(int id, QWidget* parent) override;

    virtual qint64 size() const = 0;
    virtual qint64 sizeTransfered() const = 0;
    // 0 while the size is unknown, 1 for an empty file.
    double progress() const;
    // Green once completed, red for an upload, blue for the other kinds.
    virtual QColor progressColor() const;
    // The state mark laid over the file icon; a busy transfer's mark blinks with the scheduler's
    // animation step.
    QIcon overlayIcon() const;
    // The texts of the columns that change while data flows: bytes done (of the total, but for a
    // source), the speed and the time left while busy (never for a source).
    QString sizesText() const;
    QString speedText() const;
    QString remainingTimeText() const;
    virtual QString nameString() const;
    virtual QString userString() const;
    virtual QString stateString() const;
    static QString stateString(const KUserAccepted* user, int state, int error);
    static QString errorString(const KUserAccepted* user, int error);
    // The text of a transfer stopped for that reason.
    static QString abortedString(const QString& reason);
    // The error that a contact's refused access check (KSharePath::userIsAllowed) gives it.
    static int accessError(int check);
    // The data received so far may be opened by a player.
    bool canPlay() const;

    // The only way to change state and error.
    void setState(int state, int error);
    virtual void standby();
    virtual void abort(int error);
    // Tells the peer, then aborts.
    virtual void raiseError(int error);
    // Puts a waiting item on its way; the kinds decide how.
    virtual void tryQueue();
    // Starts a queued item when the limits allow; the kinds decide.
    virtual bool tryStart();
    // A reply routed here by item id; the receiver's id has already been read.
    virtual void msgEvent(short type, KCnxMsgIn* message);
    // Answers a peer that is out of step with this item's state.
    void replyState(int peerItemId);

    void addSpeedSample(qint64 bytes);
    // Called once a second while busy: closes the second in progress and updates the speed.
    void nextSpeedSample();
    void clearSpeed();

signals:
    void modified(KTrafficItem* item);
    void stateChanged(KTrafficItem* item, int previousState);
    void aboutToBeDeleted(KTrafficItem* item);
    void completed();
    void UserConnected();
    void UserDisconnected();

public slots:
    void emit_modified() override;
    void queue();
    // The user deletes the transfer; the kinds that can be deleted say how.
    virtual void deleteByUser();
    void OnTrafficStalled(quint8 code);
    void clearConnection() { setConnection(nullptr); }

protected:
    // Runs inside setState before anything is announced, while the peer's id is still known.
    virtual void onStateChanged(int previousState);
    // Relay flow control: a stop aborts, the restart resumes what the stop had stopped.
    virtual void StallTraffic(quint8 code);

    // The file download a source or a file download concerns; null for the other kinds.
    virtual const KTrafficItem* fileDownload() const { return nullptr; }
    // The file opened by the open and play actions.
    virtual QString openedFile() const { return QString(); }

private:
    void onMsgObjectQueued(KCnxMsgIn* message);
    void onMsgError(KCnxMsgIn* message);

    KNetworkTraffic* _traffic;
    KSharePath _path;
    int _kind;
    bool _controlledByMe;
    QPointer<KUserConnection> _connection;
    QList<QMetaObject::Connection> _connectionLinks;
    QString _password;
    QDateTime _date;
    bool _shutdownAtEnd = false;
    int _remoteId = 0;
    int _state = TRAFFICSTATE_STANDBY;
    int _error = TRAFFICERROR_NONE;
    QList<qint64> _speedSamples;
    qint64 _speedSum = 0;
    double _speed = -1.0;
    int _remainingTime = 0;
};
