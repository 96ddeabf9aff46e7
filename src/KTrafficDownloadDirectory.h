#pragma once
// The download of a contact's whole shared folder: it asks the contact for the folder's listing
// and, once the listing is in, one file download per file of the tree becomes its child. Its size,
// progress and state sum up its children's, and what the user does to it is done to them.
#include <QList>

#include "KTrafficItem.h"

class KSharedItem;
class KTrafficDownloadFile;

class KTrafficDownloadDirectory : public KTrafficItem {
    Q_OBJECT
public:
    // The local folder that receives the tree, the folder's share path, the contact's computer and
    // the folder's password.
    KTrafficDownloadDirectory(const QString& localFolder, const KSharePath& path, KUserConnection* connection,
                              const QString& password, KNetworkTraffic* traffic);
    ~KTrafficDownloadDirectory() override;

    QString localFolder() const { return _localFolder; }
    const QList<KTrafficDownloadFile*>& downloads() const { return _downloads; }

    QIcon icon() const override;
    QVariant data(int role) const override;
    qint64 size() const override { return _size; }
    qint64 sizeTransfered() const override { return _transferred; }
    QString nameString() const override;

    // Asks the contact for the folder's listing; nothing while the contact's computer is away.
    void request();
    // One file of the received listing into a local target below the local folder. Nothing when
    // the file is being downloaded already, or when the target would leave the local folder. With
    // replace, a file already at the target is replaced once the download is complete (and kept
    // until then); otherwise the download takes the next free name.
    KTrafficDownloadFile* createDownload(const QString& localPath, const KSharePath& path, qint64 size,
                                         const QDateTime& date, bool replace = false);
    // Every file below the received folder, each into the same place below the local folder;
    // names that are not plain names are left out with what lies below them.
    void createAllDownloads();
    void addDownload(KTrafficDownloadFile* download);
    void removeDownload(KTrafficDownloadFile* download);
    void deleteDownload(KTrafficDownloadFile* download);

    void standby() override;
    void abort(int error) override;
    void tryQueue() override;
    void raiseError(int error) override;
    void msgEvent(short type, KCnxMsgIn* message) override;

signals:
    void directoryReceived(KTrafficDownloadDirectory* directory);
    void downloadAboutToBeAdded(KTrafficDownloadFile* download);
    void downloadAdded(KTrafficDownloadFile* download);
    void downloadAboutToBeRemoved(KTrafficDownloadFile* download);
    void downloadRemoved(KTrafficDownloadFile* download);

public slots:
    void deleteByUser() override;
    void downloadStateChanged();
    void downloadBlockAdded(qint64 bytes);

protected:
    void StallTraffic(quint8 code) override;

private:
    void onMsgRequestDirectoryOk(KCnxMsgIn* message);
    void onUserConnected();
    void createDownloadsBelow(const KSharedItem* node, const QString& localFolder);
    void setSummaryError();

    QString _localFolder;
    qint64 _size = 0;
    qint64 _transferred = 0;
    QList<KTrafficDownloadFile*> _downloads;
    // Set while the user deletes children one by one: the last one takes the folder download along.
    bool _deleting = false;
};
