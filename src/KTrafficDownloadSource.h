#pragma once
// The part of a file download that pulls the file from one contact computer: it asks for the
// file, checks that size and date still match, asks for data at the offset the download's ranges
// choose and hands each block to the download.
#include <QElapsedTimer>
#include <QSet>
#include <QTimer>
#include <array>

#include "KTrafficItem.h"

class KTrafficDownloadFile;

class KTrafficDownloadSource : public KTrafficItem {
    Q_OBJECT
public:
    // A request that brings no block in this time is made again elsewhere when that helps.
    static constexpr int BLOCK_TIMEOUT_MS = 8000;
    // Tests shorten it.
    static inline int blockTimeoutMs = BLOCK_TIMEOUT_MS;
    // The samples of a turn not answered are asked again so often, so many times: over a second
    // and more, the time in which an uploader's allowance comes back.
    static constexpr int SAMPLE_ASK_MS = 100;
    static constexpr int SAMPLE_ASKS = 12;
    // A further source whose last runs that it ended itself (a block past where it was asked)
    // carried less than a block each on average slows its download more than it helps: it is
    // dropped from it. A run that nothing ended but this side's block timer is not counted: an
    // uploader left waiting resumes only when it is asked again, however honest.
    static constexpr int STOPPED_RUNS = 4;
    static constexpr qint64 MIN_RUN_BYTES = 8192;

    KTrafficDownloadSource(const KSharePath& path, KUserConnection* connection, const QDateTime& date,
                           const QString& password, KTrafficDownloadFile* download);

    KTrafficDownloadFile* download() const { return _download; }
    qint64 offset() const { return _offset; }
    qint64 size() const override;
    qint64 sizeTransfered() const override { return _transferred; }
    void setTransferred(qint64 bytes) { _transferred = bytes; }
    // Takes over the situation of the download it joins.
    void initFromDownload();
    // The peer said the file is gone or closed to me there: worth searching that contact again.
    bool isAbortedAndNeedSearch() const;

    void tryQueue() override;
    bool tryStart() override;
    void msgEvent(short type, KCnxMsgIn* message) override;
    // A further source that is no source of the download any more stays stopped whatever is done
    // to the download. One that sent other bytes than the first source is told "File modified",
    // also when it was let go before; one that only brought too little, or that a download which
    // caught another lets go, is let go as at the end of the download.
    void drop(bool sentOtherBytes);
    bool isDropped() const { return _dropped; }
    // A further source let go with every byte of the file here, not dropped, is asked again when
    // bytes are missing once more: its computer is asked for the file anew, as by a new source.
    void takeUpAgain();
    void standby() override;
    void abort(int error) override;
    void raiseError(int error) override;

public slots:
    void deleteByUser() override;
    void OnChangeOffset();
    // The first source: reads the samples of further sources that wait, when they are due, in a
    // turn of their own, then streams on.
    void askSamples();

protected:
    void onStateChanged(int previousState) override;
    const KTrafficItem* fileDownload() const override;
    QString openedFile() const override;

private:
    void onUserConnected();
    void onUserDisconnected();
    void onMsgRequestObjectOk(KCnxMsgIn* message);
    void onMsgUploadFree(KCnxMsgIn* message);
    void onMsgDataBlock(KCnxMsgIn* message);
    void sendRequest();
    void onBlockTimeout();
    void requestOffset(bool again);
    // Asks for the block where this source reads next; with again, also when that is where it
    // was reading already.
    void streamOn(bool again);
    // A further source ended its run short of what it was asked: false when that drops it.
    bool keepsUpAfterStoppedRun();
    // The first source asks for the samples that wait; false when none does.
    bool startSampleTurn();
    void askTurnSamples();
    // The turn's samples that came, or those asked enough: the rest wait for a later turn.
    void endSampleTurn();
    // The turn is over: the samples that got no block go back to waiting.
    void closeSampleTurn();
    void onSampleTimeout();
    void sendNeed(qint64 offset);

    KTrafficDownloadFile* _download;
    qint64 _offset = -1;
    qint64 _transferred = 0;
    QTimer _blockTimer;
    // Since the last request or block: the timer is not re-armed per block, which would cost
    // more than the rest of a block's bookkeeping, but waits out the remainder when it fires.
    QElapsedTimer _sinceActivity;
    // A data request went out and no block has been taken since.
    bool _requestUnanswered = false;
    // Where the current run began, and the bytes of the last runs the source ended itself.
    qint64 _runFrom = -1;
    std::array<qint64, STOPPED_RUNS> _stoppedRuns{};
    int _stoppedCount = 0;
    // The first source: the samples of the turn whose blocks have not come, how often they were
    // asked, and when they are asked again.
    QSet<qint64> _turn;
    int _turnAsks = 0;
    QTimer _sampleTimer;
    bool _dropped = false;
    // The uploader told that the file is complete, while this source stays so (0: none).
    qint32 _toldCompleteId = 0;
};
