#pragma once
// A file of a share tree: one of mine, read from disk, or one of a contact's, read from its
// record. A partial download (named ".downloading.state") is shown as incomplete.
#include <atomic>

#include "KSharedItem.h"

template <typename T>
class QFutureWatcher;

class KSharedFile : public KSharedItem {
    Q_OBJECT
public:
    // A file from a contact's record.
    KSharedFile(const QString& name, bool local, int id);
    // A file from disk, new when it appeared in its share less than three days ago.
    KSharedFile(const QString& name, bool local, qint64 size, const QDateTime& modified, const QDateTime& added);
    // A computation still running is waited for and its result dropped.
    ~KSharedFile() override;

    bool isImage() const { return _isImage; }
    QDateTime fileDate() const { return _fileDate; }
    // The whole-file CRC once known; 0 until then (0 is never a valid CRC).
    quint32 crc() const { return _crc.load(); }
    void setCrc(quint32 crc) { _crc.store(crc); }

    // Files below this size have no whole-file CRC.
    static constexpr qint64 CRC_MIN_SIZE = 0x80000;
    // The CRC covers this many bytes at the start and as many at the end.
    static constexpr qint64 CRC_BLOCK_SIZE = 0x40000;
    // The whole-file CRC of a disk file: the CRC-32 of its first and last 256 KiB; 0 when the file
    // is shorter than 512 KiB, is no regular file or cannot be read. Touches nothing but the file:
    // any thread.
    static quint32 createCrcFromFile(const QString& path);
    // Computes the CRC of my file in the background (once at a time); crcCreated() tells the result.
    // A file that a link places outside its shared folder gets none (0): contacts learn nothing
    // of what lies outside my shares.
    void createCrc();
    // The known CRC, or one computed now on the calling thread (for walks already on a pool
    // thread); a failed computation (0) is not kept, so the next call tries again.
    quint32 createAndWaitCrc();

    // New size and modification time read from disk; the sizes of the directories above follow. A
    // file that changed loses its CRC, so that a stale CRC never names it as a copy of another file.
    void updateFromFileInfo(qint64 size, const QDateTime& modified);

    QIcon icon() const override;
    QVariant data(int role) const override;
    KUserAccepted* user() const override;
    KUserConnection* connection() const override;
    bool updateSpecificsFromMsg(KCnxMsgIn* message) override;
    void addSpecificsToMsg(KCnxMsgOut& message) const override;

signals:
    // The result of createCrc(), 0 included.
    void crcCreated(unsigned int crc);

private slots:
    void createCrcFinished();

private:
    void init();
    // The CRC of a disk file that must stay inside a folder.
    static quint32 createCrcInside(const QString& path, const QString& folder);

    // Written by a walk on a pool thread while views may read it.
    std::atomic<quint32> _crc {0};
    bool _isImage = false;
    QDateTime _fileDate;
    QFutureWatcher<quint32>* _crcWatcher = nullptr;
};
