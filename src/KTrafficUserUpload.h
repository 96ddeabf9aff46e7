#pragma once
// A push upload: one of my local files sent into a contact's shared folder. It announces the file
// to the contact, whose client then pulls the data as from any upload. A small record file per
// upload in the account's "uploads" folder brings it back after a restart.
#include "KTrafficUploadAbstract.h"

class KTrafficUserUpload : public KTrafficUploadAbstract {
    Q_OBJECT
public:
    // The next number of a new upload; never one that a record file of the folder already uses.
    static int nextId;
    static constexpr int PENDING_SUFFIX_LENGTH = 18;

    // A number of 0 makes a new upload, whose record is written at once.
    KTrafficUserUpload(int number, const QString& localPath, const KSharePath& destination,
                       KUserConnection* connection, const QString& password, KNetworkTraffic* traffic);

    int number() const { return _number; }
    const KSharePath& destination() const { return _destination; }
    // Where the contact's client keeps the file while it arrives, then the file itself.
    QString destinationText() const { return _destinationText; }
    QString statePath() const;
    // Raises the counter above a number found on disk.
    static void reserveNumber(int number);
    // A share path text that points into a push upload's own name space.
    static bool isPathFromUserUpload(const QString& path);
    // The password read back from the credential store at sign-in.
    void setStoredPassword(const QString& password);

    QVariant data(int role) const override;
    KThumbnail* createThumbnail() override;
    QString thumbnailPath() const;
    void tryQueue() override;
    bool tryStart() override;

public slots:
    void deleteByUser() override;
    void tryStartFromRequest(const KSharePath& path, int requesterId, const QString& password) override;
    void writeState();

protected:
    void onStateChanged(int previousState) override;

private:
    void refreshFromFile();
    void removeState();

    int _number;
    KSharePath _destination;
    QString _destinationText;
    QString _localPath;
    // Once deleted, the record is never written again.
    bool _deleted = false;
    // The password the credential store holds under the record's path; empty when none.
    QString _storedPassword;
};
