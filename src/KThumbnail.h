#pragma once
// One thumbnail: the small picture shown for a node of a share tree or for a transfer, shared by
// every item that shows it. It is made here, on the thread pool, from a picture file of mine (the
// file itself, a folder's "folder.jpg" or the node's custom picture), or asked of the contact who
// owns the node. A thumbnail of one of my nodes also answers the contacts that ask for it.
#include <QByteArray>
#include <QDateTime>
#include <QFutureWatcher>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include "KSharePath.h"
#include "KStyle.h"

class KCnxMsgIn;
class KUser;
class KUserConnection;

class KThumbnail : public QObject {
    Q_OBJECT
public:
    // Ready; to be made (or being made) here; asked of the contact; unavailable.
    enum { STATE_READY = 0, STATE_CREATING = 1, STATE_REQUESTED = 2, STATE_UNAVAILABLE = 3 };
    // The small picture's box, and the most bytes its encoding may take.
    static constexpr int SIZE = 81;
    static constexpr int MAX_BYTES = 61440;
    // Largest picture a contact may declare: anything larger is not decoded.
    static constexpr int MAX_RECEIVED_SIZE = 1024;

    // The thumbnail of a node named by its share path, with the node's folder password.
    KThumbnail(ETHUMBNAILBORDER border, const KSharePath& path, const QString& password);
    // The thumbnail of a picture file of mine; the key is the file's path, or "*" and the path.
    KThumbnail(ETHUMBNAILBORDER border, const QString& key, const QString& password);
    ~KThumbnail() override;

    QString key() const { return _key; }
    int state() const { return _state; }
    bool isCreating() const { return _state == STATE_CREATING; }
    QImage image() const { return _image; }
    QSize size() const { return _size; }
    QDateTime date() const { return _date; }
    ETHUMBNAILBORDER border() const { return _border; }
    QString localFile() const { return _localFile; }
    // Announces a change of state only.
    void setState(int state);

    // Makes the thumbnail on the thread pool; thumbnailCreated() tells when it is done.
    void startCreate();
    static QImage readImageFromFile(const QString& path);
    // A contact's computer asks for the thumbnail: answered now, or once it has been made.
    void addConnection(KUserConnection* connection);
    // Answers every waiting computer.
    void send();
    // Reads the size, picture, format and date of a received thumbnail (its path and status read).
    void updateFromMsgFromUser(KCnxMsgIn* message, KUserConnection* connection);

signals:
    void stateChanged();
    void thumbnailCreated(KThumbnail* thumbnail);
    void aboutToBeDeleted(KThumbnail* thumbnail);

public slots:
    // Asks the owner, when its computer is connected.
    void request();
    void createFinished();
    void removeUser(KUser* user);

private:
    struct Made {
        QImage image;
        QSize size;
        QDateTime date;
        QByteArray bytes;
        bool ok = false;
    };
    // The picture file, when it lies inside `root` (anywhere for an empty root).
    static Made create(const QString& file, const QString& root, ETHUMBNAILBORDER border);
    void registerInStore();

    QFutureWatcher<Made> _watcher;
    QList<QPointer<KUserConnection>> _requesters;
    int _state = STATE_UNAVAILABLE;
    KSharePath _path;
    QString _key;
    QString _localFile;
    // The folder the picture file must not leave; empty for a file the user chose.
    QString _localRoot;
    QString _password;
    QByteArray _format;
    QByteArray _bytes;
    QDateTime _date;
    QSize _size {-1, -1};
    QImage _image;
    ETHUMBNAILBORDER _border;
};
