#pragma once
// The session's thumbnail manager: the store of every thumbnail under its key, so that items
// showing the same picture share one; the queue that makes this computer's thumbnails one at a
// time, newest first; and the thumbnail messages of contacts' computers.
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

class KCnxMsgIn;
class KThumbnail;
class KUserConnection;

class KThumbnails : public QObject {
    Q_OBJECT
public:
    explicit KThumbnails(QObject* parent = nullptr);
    ~KThumbnails() override;

    KThumbnail* thumbnail(const QString& key) const { return _thumbnails.value(key); }
    // Registers a new thumbnail (its constructors call this) and queues it when it is to be made.
    void addThumbnail(KThumbnail* thumbnail);
    bool isCreating() const { return _running; }

    // Takes every message of the thumbnail family from a contact's computer; true for any type.
    bool msgEvent(short type, KCnxMsgIn* message, KUserConnection* connection);
    // Refuses a request, naming the path exactly as the request carried it.
    void sendError(const QString& path, KUserConnection* connection);

public slots:
    void removeThumbnail(KThumbnail* thumbnail);
    void createNextThumbnail();
    void thumbnailCreated(KThumbnail* thumbnail);

private:
    void onMsgRequestThumbnail(KCnxMsgIn* message, KUserConnection* connection);
    void onMsgThumbnail(KCnxMsgIn* message, KUserConnection* connection);
    void onMsgError(KCnxMsgIn* message, KUserConnection* connection);

    QMap<QString, KThumbnail*> _thumbnails;
    QList<KThumbnail*> _queue;
    // The thumbnail being made, or null.
    KThumbnail* _running = nullptr;
};
