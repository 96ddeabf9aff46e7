#pragma once
// The download of one file of a contact's share into a target file of mine. The bytes go into a
// partial file beside the target (".downloading") and the ranges received into a state file
// (".downloading.state"), so that the download resumes after a restart or a crash; they come from
// one source per contact computer that holds the file, the further ones found by the file's CRC.
// When no byte is missing, the partial file replaces the target in one rename.
#include <QFile>
#include <QList>
#include <QMap>
#include <QSet>
#include <QTimer>

#include "KTrafficItem.h"
#include "KTrafficSourceCheck.h"

class KTrafficDownloadBlocks;
class KTrafficDownloadDirectory;
class KTrafficDownloadSource;
class QDataStream;

class KTrafficDownloadFile : public KTrafficItem {
    Q_OBJECT
public:
    static constexpr int STATE_FORMAT = 1;
    static constexpr qint32 STATE_END_MARK = 0x12345678;
    // While data flows the state file is rewritten at most this often: often enough that a crash
    // costs little. The writing itself is the state writer's, away from the GUI thread.
    static constexpr int STATE_FLUSH_MS = 500;
    // Only files at least this large have a CRC, and only they are searched for elsewhere.
    static constexpr qint64 MIN_CRC_SIZE = 0x80000;
    // Samples of further sources the first source reads in one turn, and how many wait before a
    // turn is due: each turn stops its stream once.
    static constexpr int SAMPLE_BATCH = 8;
    static inline const QString PARTIAL_SUFFIX = QStringLiteral(".downloading");
    static inline const QString STATE_SUFFIX = QStringLiteral(".downloading.state");

    // A file of the contact's share at the path into the local target path; the size is -1 while
    // unknown. An empty target makes a download that is not controlled by me.
    KTrafficDownloadFile(const QString& localPath, const KSharePath& path, KUserConnection* connection, qint64 size,
                         const QDateTime& date, const QString& password, KNetworkTraffic* traffic);
    // One file of a folder download, which registers it.
    KTrafficDownloadFile(const QString& localPath, const KSharePath& path, KUserConnection* connection, qint64 size,
                         const QDateTime& date, const QString& password, KTrafficDownloadDirectory* directory);
    ~KTrafficDownloadFile() override;

    // The folder download the file belongs to; null at top level.
    KTrafficDownloadDirectory* directory() const { return _directory; }

    qint64 size() const override { return _size; }
    qint64 sizeTransfered() const override;
    void setSize(qint64 size);
    KTrafficDownloadBlocks* blocks() const { return _blocks; }
    // Ranges read back from a state file.
    void setBlocks(const QMap<qint64, qint64>& blocks);
    quint32 crc() const { return _crc; }
    void setCrc(quint32 crc) { _crc = crc; }
    // Takes the folder password back from the credential store, where the state file's name keys
    // it, gives it to every source (which sends it with its request) and to the folder download,
    // and queues the download once the store has answered, unless it is paused by then. Until
    // then no source asks the contact, who would refuse a request without the password.
    void restorePassword();
    // A file of a folder download is held back until the folder has recorded it; released, it is
    // queued unless paused meanwhile.
    void holdBack(bool held);
    // While it waits for its password or for its folder's record, no source asks the contact, and
    // the download neither starts nor completes.
    bool isHeldBack() const { return _waitingForPassword || _heldBack; }

    QString targetPath() const { return _targetPath; }
    QString partialPath() const { return _localFile.fileName(); }
    QString statePath() const { return _stateFile.fileName(); }
    // The file the user opens: the partial file while the download runs, the target once complete.
    QString dataFile() const;
    void setLocalPath(const QString& path);

    QList<KTrafficDownloadSource*> sources() const { return _sources; }
    KTrafficDownloadSource* sourceFromUser(const KUserAccepted* user) const;
    void addSource(KTrafficDownloadSource* source);
    void removeSource(KTrafficDownloadSource* source);
    void deleteSource(KTrafficDownloadSource* source);

    // A source's accepted block, cut to the file already; written, then recorded. The block of a
    // further source is kept to be checked.
    void writeData(qint64 offset, const QByteArray& data, const KTrafficDownloadSource* from = nullptr);

    // The first source is the computer the download was started from: what the further sources
    // send is checked against it (KTrafficSourceCheck).
    bool isFirstSource(const KTrafficDownloadSource* source) const { return !_sources.isEmpty() && _sources.first() == source; }
    // Whether the first source should read samples now, and the offsets of those it asks for.
    bool samplesDue() const;
    QList<qint64> askSamples();
    // A block the first source sent where a sample was asked: compared with what a further source
    // wrote there, which is dropped when they differ.
    void sampleRead(qint64 offset, const QByteArray& data);
    // The asked samples that got no block are asked again later.
    void samplesUnanswered();
    // A further source stopped downloading: what it sent since its last sample gets one.
    void furtherRunEnded(const KTrafficDownloadSource* source);
    // Why a further source is no source of the download any more.
    enum class Drop { OtherBytes, TooLittle };
    // It stays stopped, whatever is done to the download, and every byte it wrote is fetched again
    // from the others (those let go asked again). The first one that sent other bytes ends every
    // further source's part: all they wrote is fetched again from the first source alone.
    void dropSource(const KTrafficDownloadSource* source, Drop reason);
    void writeEnd();
    virtual void writeStateData(QDataStream& stream) const;
    virtual void verifyDestination();
    // The writer could not put a state on disk: the download stops with a write error unless a
    // newer state was asked for since, and its next state is written whatever it holds.
    void stateFileFailed();

    void standby() override;
    void abort(int error) override;
    void raiseError(int error) override;
    void tryQueue() override;
    void msgEvent(short type, KCnxMsgIn* message) override;
    bool isConnectedViaVpn() const override;
    QString userString() const override;
    QString stateString() const override;

    // Sends the scheduled search for further sources; the scheduler paces it.
    void sendSearchCrc();
    // Whether a further source could still bring something.
    bool needsSources() const;

signals:
    void sourceAboutToBeAdded(KTrafficDownloadSource* source);
    void sourceAdded(KTrafficDownloadSource* source);
    void sourceAboutToBeRemoved(KTrafficDownloadSource* source);
    void sourceRemoved(KTrafficDownloadSource* source);
    void blockAdded(qint64 bytes);

public slots:
    void deleteByUser() override;
    void writeState();
    void requestCrc();
    void cancelRequestCrc();
    void scheduleSearchCrcInAll();
    void scheduleSearchCrcInUser(KUserAccepted* user);
    void removeSenderFromSearchCrc();

protected:
    // Whether completing may replace a file that appeared at the target while the download ran;
    // when it may not, the file takes the next free name beside it.
    virtual bool mayReplaceTarget() const { return true; }
    void StallTraffic(quint8 code) override;
    const KTrafficItem* fileDownload() const override { return this; }
    QString openedFile() const override { return dataFile(); }

private:
    // Free names tried for a file whose target was taken while it ran, each taken in turn.
    static constexpr int MAX_COMMIT_ATTEMPTS = 8;

    void sourceStateChanged(KTrafficItem* source, int previousState);
    // With every byte here, completes once the further sources' samples are checked.
    void completeWhenChecked();
    void releaseFurtherSources();
    void askFirstSourceForSamples();
    // The download's state follows its sources; once every byte is here, only the first source,
    // which vouches for the rest, still counts.
    void updateStateFromSources();
    bool waitsForFirstSource() const;
    void scheduleStateWrite();
    bool openPartialFile();
    // Gives the partial file its final name; false when it cannot have one.
    bool commitTarget();
    void removeFiles();
    void onMsgFileCrc(KCnxMsgIn* message);
    void onMsgSearchObjectOk(KCnxMsgIn* message);
    void dropSearchUsers();
    // What a further source wrote is forgotten, to be fetched again; the bytes that were recorded.
    qint64 forgetWritten(const KTrafficDownloadSource* source);

    KTrafficDownloadDirectory* _directory = nullptr;
    QList<KTrafficDownloadSource*> _sources;
    KTrafficDownloadBlocks* _blocks;
    KTrafficSourceCheck _check;
    // A sample found other bytes: only the first source is read from now on.
    bool _underAttack = false;
    QString _targetPath;
    QFile _localFile;
    QFile _stateFile;
    qint64 _size = -1;
    bool _searchInAll = false;
    QList<KUserAccepted*> _searchUsers;
    // The contacts a search was sent to: only their answers add sources.
    QSet<int> _askedUsers;
    bool _crcRequested = false;
    quint32 _crc = 0;
    // The folder password is in the credential store under the state file's name.
    bool _passwordStored = false;
    bool _waitingForPassword = false;
    bool _heldBack = false;
    QTimer _writeStateTimer;
    QTimer _flushTimer;
    // The state last handed to the writer for the state file.
    QByteArray _writtenState;
};
