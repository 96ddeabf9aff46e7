#pragma once
// A file of a share tree: one of mine, read from disk, or one of a contact's, read from its
// record. A partial download (named ".downloading.state") is shown as incomplete.
#include "KSharedItem.h"

class KSharedFile : public KSharedItem {
    Q_OBJECT
public:
    // A file from a contact's record.
    KSharedFile(const QString& name, bool local, int id);
    // A file from disk, new when it appeared in its share less than three days ago.
    KSharedFile(const QString& name, bool local, qint64 size, const QDateTime& modified, const QDateTime& added);

    bool isImage() const { return _isImage; }
    QDateTime fileDate() const { return _fileDate; }
    // The whole-file CRC once known; 0 until then (0 is never a valid CRC).
    quint32 crc() const { return _crc; }
    void setCrc(quint32 crc) { _crc = crc; }

    // New size and modification time read from disk. A file that changed loses its CRC, so that a
    // stale CRC never names it as a copy of another file.
    void updateFromFileInfo(qint64 size, const QDateTime& modified);

    QIcon icon() const override;
    QVariant data(int role) const override;
    KUserAccepted* user() const override;
    KUserConnection* connection() const override;
    bool updateSpecificsFromMsg(KCnxMsgIn* message) override;
    void addSpecificsToMsg(KCnxMsgOut& message) const override;

private:
    void init();

    bool _isImage = false;
    QDateTime _fileDate;
    quint32 _crc = 0;
};
