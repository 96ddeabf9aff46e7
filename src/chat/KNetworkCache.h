#pragma once
// The cache of pictures exchanged in chat. Each picture is stored once in the account's
// "ressources" folder under a name that says who owns it; messages refer to it by that name.
// Missing pictures are fetched from their owner in small chunks, resuming after reconnections,
// and my own pictures are served to the contacts they were sent to, and to no one else.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class KCnxMsgIn;
class KNetwork;
class KUser;
class KUserAccepted;
class KUserConnection;
class QImage;
class QSize;

class KNetworkCache : public QObject {
    Q_OBJECT
public:
    // What one contact asks me for and what I fetch from it.
    struct TRessourcesSet {
        QStringList _requestedRessources;
        QMap<QString, int> _sendOffsets;
        QMap<QString, QByteArray> _receivedRessources;
    };
    static constexpr int CHUNK_SIZE = 2048;
    static constexpr int MAX_STILL_SIZE = 256;
    // Largest resource made here or taken from a contact: stills are PNGs of at most 256 pixels a
    // side, far smaller; animations are kept as they come.
    static constexpr int MAX_RESSOURCE_SIZE = 4 * 1024 * 1024;

    explicit KNetworkCache(KNetwork* network);
    ~KNetworkCache() override;

    // A new resource from image bytes, a file or an image; empty when it is no readable image.
    QString createRessourceData(const QByteArray& bytes, QSize* size = nullptr);
    QString createRessourceDataFromFile(const QString& path, QSize* size = nullptr);
    QString createRessourceDataFromImage(const QImage& image, QSize* size = nullptr);

    // The bytes of a resource; a missing one is asked of its owner, once per session.
    QByteArray ressourceData(const QString& name);
    void requestRessource(const QString& name, KUserAccepted* owner);
    bool isRequestingRessource(const QString& name) const;
    void setRessourceData(const QString& name, const QByteArray& bytes);

    // My pictures in a message's text go to its recipients: from now on each of them may fetch
    // them, also in later sessions.
    void addRecipients(const QString& text, const QList<KUser*>& recipients);
    // Whether a contact may fetch one of my pictures: one it was sent, or any, for my own devices.
    bool maySend(const QString& name, const KUserAccepted* contact) const;
    // The file that keeps who was sent each of my pictures.
    QString recipientsFilePath() const;

    // Whether a text has exactly the form of a resource name: the one check every name from a
    // peer passes before it names a file.
    static bool isValidRessourceName(const QString& name);
    static KUserAccepted* userFromRessourceName(const QString& name);
    static bool isImage(const QString& text);
    static bool isImageAnimated(const QString& text);

    bool msgEvent(short type, KCnxMsgIn* message);
    KNetwork* GetNetwork() const { return _network; }
    const TRessourcesSet* ressourcesSet(int userId) const { return _sets.value(userId); }

signals:
    void ressourceModified(const QString& name);

public slots:
    void UserConnected();
    void UserDisconnected();
    void ConnectionConnected();
    void ConnectionDisconnected();
    void continueToSendRessourcesSlot();

private:
    void onMsgRequestRessource(KCnxMsgIn* message);
    void onMsgRessourceData(KCnxMsgIn* message);
    void onMsgRessourceError(KCnxMsgIn* message);
    void continueToSendRessources(KUserConnection* connection);
    // Requests being served when a contact comes back are stale: they go.
    static void dropStaleRequests(TRessourcesSet* set);
    // Asks the computer for every resource being fetched from its user, from the bytes held.
    static void resumeFetches(const TRessourcesSet* set, KUserConnection* connection);
    void stopServing(TRessourcesSet* set, KUserConnection* connection);
    // The path of a resource's file; empty for a text that is no resource name.
    QString ressourceFilePath(const QString& name) const;
    void readRecipients();
    void writeRecipients() const;

    KNetwork* _network;
    QMap<int, TRessourcesSet*> _sets;
    int _nextRessourceId;
    QMap<QString, QByteArray> _cache;
    // Who was sent each of my pictures, by user id.
    QHash<QString, QSet<int>> _recipients;
};
