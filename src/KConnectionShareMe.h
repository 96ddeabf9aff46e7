#pragma once
// This computer's node in my own share tree: the father of my shared folders, shown under the
// name of this device.
#include "KConnectionShareAbstract.h"

class KSharedFolderMe;

class KConnectionShareMe : public KConnectionShareAbstract {
    Q_OBJECT
public:
    KConnectionShareMe(const QString& deviceName, ulid::ULID connectionId);
    ~KConnectionShareMe() override;

    QString deviceName() const { return _deviceName; }
    // A folder read and now shared: it gets a version above any a contact holds of this list, so
    // that the contact's next listing, which brings only what changed since, brings it.
    void addSharedFolder(KSharedFolderMe* folder);
    // Stops the scans of my folders for good, each waited for until its walk has let go of the
    // folder's nodes: done before the nodes go with the session.
    void stopUpdates();

    QIcon icon() const override;
    bool canBrowse() const override;
    QString displayName() const override;
    KUserAccepted* user() const override;
    KUserConnection* connection() const override;
    // Renaming this computer asks for its public name.
    bool doAction(int id, QWidget* parent) override;

public slots:
    // Keeps the name for this computer (sent with the next sign-in) and shows it; the same name
    // again changes nothing.
    void renameDevice(const QString& name);

private:
    QString _deviceName;
};
