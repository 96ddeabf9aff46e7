#pragma once
// The session's thumbnail store: one thumbnail object per key, so that items showing the same
// picture share it.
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

    // Takes every message of the thumbnail family from a contact's computer; true for any type.
    bool msgEvent(short type, KCnxMsgIn* message, KUserConnection* connection);
    // Refuses a request, naming the path exactly as the request carried it.
    void sendError(const QString& path, KUserConnection* connection);

private:
    friend class KThumbnail;
    void insert(KThumbnail* thumbnail);
    void remove(KThumbnail* thumbnail);
    void onMsgRequestThumbnail(KCnxMsgIn* message, KUserConnection* connection);
    void onMsgThumbnail(KCnxMsgIn* message);
    void onMsgError(KCnxMsgIn* message);

    QMap<QString, KThumbnail*> _thumbnails;
};
