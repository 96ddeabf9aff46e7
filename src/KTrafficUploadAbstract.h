#pragma once
// The sending side of a file transfer: reads a local file and sends it to one contact computer in
// data blocks, paced by the contact's block requests, the link's readiness to write and the
// scheduler's upload allowance, let out over each second.
#include <QFile>
#include <deque>

#include "KTrafficItem.h"
#include "KTrafficPace.h"

class KTrafficUploadAbstract : public KTrafficItem {
    Q_OBJECT
public:
    KTrafficUploadAbstract(bool controlledByMe, const KSharePath& path, KUserConnection* connection,
                           KNetworkTraffic* traffic);

    qint64 size() const override { return _size; }
    qint64 sizeTransfered() const override { return _transferred; }
    qint64 offset() const { return _offset; }
    bool isWaitingForAllowance() const { return _waitingForAllowance; }
    // Busy, and below the floor of progress since it became busy: its contact takes nothing of
    // what it was sent (a client stopped or hung) or next to nothing, or never asks for the data
    // it was offered. What counts is what left this client, not what waits in its buffers; the
    // time it waits for this client's own speed limit does not count.
    bool isSlow() const { return isBusy() && _pace.isSlow(); }
    void msgEvent(short type, KCnxMsgIn* message) override;
    // A contact's request that the scheduler gave this upload. Asked again while it runs, it keeps
    // the period of its floor: a contact that asks again and again would never fall below it.
    void takeRequest(const KSharePath& path, int requesterId, const QString& password);

public slots:
    // A contact's request for the file; the kinds that serve requests decide.
    virtual void tryStartFromRequest(const KSharePath& path, int requesterId, const QString& password);
    void sendNextDataBlock();
    void startNewSecond();

protected:
    void onStateChanged(int previousState) override;
    // Whether the file may be read on for the contact's next ask; false once it has raised why not.
    virtual bool fileStillServed() { return true; }
    QString fileName() const { return _reader.fileName(); }
    void setFileName(const QString& name) { _reader.setFileName(name); }
    void setSize(qint64 size) { _size = size; }
    // Within the busy-upload limits, over all contacts and on this computer, and within the
    // contact's share over all her computers while another contact waits below hers.
    bool underLimits() const;
    // Tells the requester that its request is taken, with the file's size and date.
    void acceptRequest();

private:
    void onUserConnected();
    void onUserDisconnected();
    void onMsgNeedDataBlock(KCnxMsgIn* message);
    void onMsgCompleted(KCnxMsgIn* message);
    bool isPaused() const { return state() == TRAFFICSTATE_ABORTED && error() == TRAFFICERROR_PAUSED; }
    // The blocks that have left this client count towards the floor.
    void countTakenBlocks();
    // Nothing was granted: the wait is this client's own, unless the contact is behind on what
    // it was sent by more than a second of the limit.
    void waitForAllowance();
    // Behind every upload that waits for the upload allowance now.
    void waitLastForAllowance();
    // The file's bytes from the current offset on, for one block; empty when they cannot be read.
    // Valid until the next call.
    QByteArray readBlock(qint64 length);

    // Blocks are read from the file this much at a time: one system call per several blocks.
    static constexpr qint64 READ_AHEAD_BYTES = 64 * 1024;

    QFile _reader;
    // What was read of the file ahead of the blocks sent, from _readAheadAt on; dropped at each ask,
    // so that every ask reads the file as it is then.
    QByteArray _readAhead;
    qint64 _readAheadAt = 0;
    qint64 _offset = 0;
    qint64 _transferred = 0;
    qint64 _size = -1;
    bool _waitingForAllowance = false;
    // Restarted each time the upload becomes busy, unless asked again while it ran.
    KTrafficPace _pace;
    bool _keepPace = false;
    // The blocks sent that have not left this client yet, oldest first: each with the computer's
    // count of bytes sent once it was, and its length.
    struct SentBlock {
        qint64 sentUpTo;
        qint64 length;
    };
    std::deque<SentBlock> _untakenBlocks;
    qint64 _untakenBytes = 0;
    QMetaObject::Connection _readyWrite;
    QMetaObject::Connection _newSecond;
    QMetaObject::Connection _allowanceReleased;
};
