#pragma once
// An upload that serves a contact's request for one of my shared files. It follows the file and
// its folder: a changed file, a deleted one or a folder the contact may no longer read stops it.
#include <QPointer>

#include "KTrafficUploadAbstract.h"

class KSharedFile;
class KSharedItem;

class KTrafficUpload : public KTrafficUploadAbstract {
    Q_OBJECT
public:
    KTrafficUpload(const KSharePath& path, KUserConnection* connection, KNetworkTraffic* traffic);
    ~KTrafficUpload() override;

    KSharedFile* sharedFile() const;
    bool tryStart() override;

public slots:
    void deleteByUser() override;
    void tryStartFromRequest(const KSharePath& path, int requesterId, const QString& password) override;

protected:
    bool fileStillServed() override;

private:
    bool attach();
    void clearSharedFile();
    void sharedFileModified();
    void sharedFileDeleted();
    void sharedFolderModified();

    QPointer<KSharedFile> _sharedFile;
    QList<QMetaObject::Connection> _fileLinks;
};
