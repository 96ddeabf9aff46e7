#pragma once
// One chat message: who sent it, to whom, when, its text in display and old-protocol form, and a
// few flags. Messages travel between a user's own devices in the peer form and come back from the
// service in the service form; factories build the ones typed here or received as short texts.
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include "net/connectionId.h"

class KCnxMsgIn;
class KCnxMsgOut;
class KUser;
class KUserAccepted;
class QDomElement;

class KChatMessage : public QObject {
    Q_OBJECT
public:
    // Flag bits of the peer form.
    enum EFlag : qint16 { FLAG_OFFLINE = 1, FLAG_PLAYSOUND = 4, FLAG_PUBLIC = 8 };

    KChatMessage();

    int id() const { return _id; }
    QDateTime date() const { return _date; }
    bool isOffline() const { return _isOffline; }
    bool isPublic() const { return _isPublic; }
    proto::ULID messageId() const { return _messageId; }
    bool playSound() const { return _playSound; }
    void setPlaySound(bool playSound) { _playSound = playSound; }
    QString text() const { return _text; }
    void setText(const QString& text) { _text = text; }
    QString oldProtocolText() const { return _oldProtocolText; }
    void setOldProtocolText(const QString& text) { _oldProtocolText = text; }
    QString header() const { return _header; }
    void setHeader(const QString& header) { _header = header; }
    KUser* from() const { return _from; }
    QList<KUser*> to() const { return _to; }
    void setTo(const QList<KUser*>& to) { _to = to; }

    // Each factory returns a new message that the caller owns.
    static KChatMessage* createFromMe(const QList<KUser*>& to, const QString& html, bool isPublic);
    static KChatMessage* createToMe(KUser* from, const QString& text, bool isPublic);
    // Reads the one text of a short text message at the message's current position.
    static KChatMessage* createFromMsg(KCnxMsgIn* message, KUserAccepted* from, bool isPublic);
    // A message the service stored for this user; returned even when its sender is unknown.
    static KChatMessage* createFromXml(const QDomElement& element, bool attributeLayout);

    void toNetwork(KCnxMsgOut* message) const;
    // False when the sender is not a known user: the caller drops the message.
    bool fromNetwork(KCnxMsgIn* message);

    // The old-protocol text: plain text with slash codes for formatting and built-in pictures.
    static QString oldProtocolTextFromText(const QString& html);
    static QString textFromOldProtocolText(const QString& oldText);
    // The service's automatic invitation texts become a header and a message text.
    static void convertFromAutomaticText(const QString& in, QString& header, QString& text);

private:
    int _id = 0;
    QDateTime _date;
    QString _text;
    QString _oldProtocolText;
    QString _header;
    KUser* _from = nullptr;
    QList<KUser*> _to;
    bool _isOffline = false;
    bool _playSound = true;
    bool _isPublic = false;
    proto::ULID _messageId;
};
