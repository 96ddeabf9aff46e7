#pragma once
// A file that a contact pushes into one of my shared folders. It is downloaded like any file, but
// into that folder, only while the contact may still write there within the folder's quota, and
// with a shorter state file beside it. The contact, not I, controls it.
#include "KTrafficDownloadFile.h"

class KTrafficDownloadFileFromUpload : public KTrafficDownloadFile {
    Q_OBJECT
public:
    static constexpr int PUSH_STATE_FORMAT = 1;

    // The destination folder of my tree, the file name in local form, the sender's computer, the
    // announced size and date, the destination's password.
    KTrafficDownloadFileFromUpload(const KSharePath& destination, const KSharePath& path, KUserConnection* connection,
                                   qint64 size, const QDateTime& date, const QString& password,
                                   KNetworkTraffic* traffic);

    const KSharePath& destination() const { return _destination; }
    QString destinationKey() const;
    // The disk folder of a destination of my tree; empty unless every name below the shared folder
    // is a plain name and the folder's real place stays inside the shared folder's source.
    static QString destinationFolder(const KSharePath& destination);
    // Why a contact may not push a file of that size into the destination now, or none.
    static int refusal(const KSharePath& destination, const KUserAccepted* contact, const QString& password,
                       qint64 size);

    void updateFromStateFile();
    QVariant data(int role) const override;
    void writeStateData(QDataStream& stream) const override;

public slots:
    void verifyDestination() override;

private:
    void onSourceStateChanged(KTrafficItem* source, int previousState);

    KSharePath _destination;
};
