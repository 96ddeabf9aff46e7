#pragma once
// One chat message: who sent it, to whom, when, its text in display and old-protocol form, and a
// few flags. Messages travel between a user's own devices in the peer form, come back from the
// service in the service form, are kept in the chat history files as one "msg" element each, and
// were kept by older versions in a binary record; factories build the ones typed here or received
// as short texts. Text that other people wrote is reduced to what chat text may hold
// (KChatHtmlFilter) by every reader before anything records or shows it.
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include "chat/ECHATEMOTICONUSE.h"
#include "net/connectionId.h"

class KCnxMsgIn;
class KCnxMsgOut;
class KUser;
class KUserAccepted;
class QDataStream;
class QDomDocument;
class QDomElement;
class QXmlStreamReader;

class KChatMessage : public QObject {
    Q_OBJECT
public:
    // Flag bits of the peer form.
    enum EFlag : qint16 { FLAG_OFFLINE = 1, FLAG_PLAYSOUND = 4, FLAG_PUBLIC = 8 };
    // The markers that wrap a picture of the emoticon shortcuts with its typed sequence.
    static const QString SEQ_START;
    static const QString SEQ_END;
    static const QString IMG_START;
    static const QString IMG_END;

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

    // The history element "msg"; a null element for a message without a sender.
    QDomElement toXMLfile(QDomDocument document) const;
    // Reads the "msg" element on which the reader stands; false when it does not read.
    bool fromXMLfile(QXmlStreamReader& reader);
    // Every "msg" element from the reader's position on, in document order, as new messages that
    // the caller owns; one that does not read is passed over.
    static QList<KChatMessage*> readMessages(QXmlStreamReader& reader);

    // The binary record of the former chat history; the caller sets the stream's version.
    friend QDataStream& operator<<(QDataStream& out, const KChatMessage& message);
    friend QDataStream& operator>>(QDataStream& in, KChatMessage& message);
    static void skipMessage(QDataStream& in);

    // Display HTML with the pictures of the emoticon shortcuts wrapped with their sequence, and
    // back to display HTML for a way of showing emoticons.
    static QString shortcutProcessFromText(const QString& html);
    static QString textFromShortcutProcess(const QString& text, _ECHATEMOTICONUSE mode);
    // The value of the "src=" attribute of one HTML tag; empty when it has none.
    static QString srcFromHtmlTag(const QString& tag);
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
