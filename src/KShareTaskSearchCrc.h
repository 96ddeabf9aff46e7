#pragma once
// A contact's download looks for further sources of its file: the first of my files, in the
// folders the contact may read, with the same size and whole-file CRC is named in the answer.
// No answer is sent when none matches.
#include <QString>

#include "KShareTask.h"

class KShareTaskSearchCrc : public KShareTask {
    Q_OBJECT
public:
    KShareTaskSearchCrc(KUserAccepted* requester, KUserConnection* connection, int transferId, qint64 size, quint32 crc);
    ~KShareTaskSearchCrc() override;

protected:
    void started() override;
    void finished() override;
    void runFolder(KSharedItem* folder) override;
    bool folderFinished() override;

private:
    // True once a match is found.
    bool walk(const KSharedItem* node);

    qint64 _size;
    quint32 _crc;
    QString _foundPath;
};
