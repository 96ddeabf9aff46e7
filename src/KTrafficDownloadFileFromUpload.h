#pragma once
// A file that a contact pushes into one of my shared folders. It is downloaded like any file, but
// into that folder, only while the contact may still write there within the folder's quota, and
// with a shorter state file beside it. The contact, not I, controls it.
#include <QPointer>
#include <QTimer>

#include "KTrafficDownloadFile.h"
#include "KTrafficPace.h"

class KSharedFolder;

class KTrafficDownloadFileFromUpload : public KTrafficDownloadFile {
    Q_OBJECT
public:
    static constexpr int PUSH_STATE_FORMAT = 1;

    // The destination folder of my tree, the file name in local form, the sender's computer, the
    // announced size and date, the destination's password. The file goes under that name, or the
    // next free one while another transfer is writing that name.
    KTrafficDownloadFileFromUpload(const KSharePath& destination, const KSharePath& path, KUserConnection* connection,
                                   qint64 size, const QDateTime& date, const QString& password,
                                   KNetworkTraffic* traffic);

    const KSharePath& destination() const { return _destination; }
    QString destinationKey() const;
    // The disk folder of a destination of my tree; empty unless it is a folder my share lists and
    // its real place stays inside the shared folder's source.
    static QString destinationFolder(const KSharePath& destination);
    // Why a contact may not push a file of that name into the destination, the room left aside;
    // none when it may. Only a name the share would list goes into a folder the share lists.
    static int refusal(const KSharePath& destination, const KUserAccepted* contact, const QString& password,
                       const QString& name);
    // The contact may replace a file of the destination (full access).
    static bool mayReplace(const KSharePath& destination, const KUserAccepted* contact);
    // The folder's quota leaves room for this file beside the files it holds and the pushes into
    // it that have taken their room.
    bool fitsQuota(const KSharedFolder* folder) const;
    // The bytes the push counts for in its folder's quota, from its first check until the folder
    // lists the stored file: its size while the file flows, only what it wrote while it has
    // stalled (its contact gone, or below the floor of progress, KTrafficPace), until its next
    // start, or a block that finds it at its pace again, takes the room again: a contact who
    // announced a file and sends nothing, or a trickle, does not hold the room.
    qint64 roomTaken() const;
    // Tells the sender why, then deletes the push and whatever it wrote.
    void refuse(int error);

    void updateFromStateFile();
    QVariant data(int role) const override;
    void writeStateData(QDataStream& stream) const override;

public slots:
    void verifyDestination() override;

protected:
    bool mayReplaceTarget() const override;

private:
    bool isStalled() const;
    void onBlockAdded(qint64 bytes);
    void onSourceStateChanged(KTrafficItem* source, int previousState);
    void watchFolder(KSharedFolder* folder);

    KSharePath _destination;
    bool _checked = false;
    bool _refused = false;
    mutable bool _listed = false;
    // Restarted when the room is taken.
    KTrafficPace _pace;
    // The folder's changes (its password, who may write, its deletion) are checked once the
    // change is done, however many come at once.
    QTimer _verifyTimer;
    QPointer<KSharedFolder> _watched;
    QList<QMetaObject::Connection> _folderLinks;
};
