#include "chat/KChatMessage.h"

#include <QApplication>
#include <QDomElement>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include "KNetwork.h"
#include "KMain.h"
#include "KUserAccepted.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"

namespace {
// The built-in pictures of the old protocol, numbered from 1.
const QStringList BUILTIN_PICTURES = {
    QStringLiteral(":/smileys/unhappy.png"), QStringLiteral(":/smileys/happy.png"), QStringLiteral(":/smileys/heart.png"),
    QStringLiteral(":/smileys/star.png"), QStringLiteral(":/smileys/clock.png"),
};
constexpr int WEIGHT_NORMAL = 400;
constexpr int WEIGHT_BOLD = 700;
const QString INVITATION_ACCEPTED = QStringLiteral("__INVITATIONACCEPTED__");

// Ids read from messages name users of the session; an unknown id names nobody.
KUser* knownUser(int id)
{
    if (!App || !App->network || !App->network->users())
        return nullptr;
    return App->network->users()->userFromId(id);
}

QList<KUser*> meOnly()
{
    KUserMe* me = KUserMe::me();
    return me ? QList<KUser*>{me} : QList<KUser*>{};
}

QString pictureCode(const QString& name)
{
    const qsizetype index = BUILTIN_PICTURES.indexOf(name);
    if (index < 0)
        return QStringLiteral("{Image}");
    return QStringLiteral("/o%1").arg(index + 1, 3, 10, QLatin1Char('0'));
}

QString colourCode(const QColor& colour)
{
    return QStringLiteral("/c%1%2%3")
        .arg(colour.red(), 2, 16, QLatin1Char('0'))
        .arg(colour.green(), 2, 16, QLatin1Char('0'))
        .arg(colour.blue(), 2, 16, QLatin1Char('0'));
}

// The formatting state that the old-protocol encoder carries from fragment to fragment.
struct OldTextState {
    bool link = false;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor colour = Qt::black;

    QString codesFor(const QTextCharFormat& format)
    {
        if (format.isAnchor() != link) {
            link = format.isAnchor();
            return QStringLiteral("/l");
        }
        if (link)
            return QString();
        QString codes;
        const bool fragmentBold = format.hasProperty(QTextFormat::FontWeight) && format.fontWeight() > WEIGHT_NORMAL;
        if (fragmentBold != bold)
            codes += QStringLiteral("/b");
        bold = fragmentBold;
        if (format.fontItalic() != italic) {
            codes += QStringLiteral("/i");
            italic = format.fontItalic();
        }
        if (format.fontUnderline() != underline) {
            codes += QStringLiteral("/u");
            underline = format.fontUnderline();
        }
        const QColor fragmentColour = format.foreground().style() == Qt::NoBrush ? QColor(Qt::black) : format.foreground().color();
        if (fragmentColour != colour) {
            colour = fragmentColour;
            codes += colourCode(colour);
        }
        return codes;
    }
};

// Takes up to `count` characters off the front of the text.
QString takeFront(QString& text, qsizetype count)
{
    const QString front = text.left(count);
    text.remove(0, front.size());
    return front;
}

// The link text after "/l": up to the closing "/l" or the end; "//" stands for a slash.
QString takeLinkText(QString& rest)
{
    QString linkText;
    while (!rest.isEmpty()) {
        const qsizetype slash = rest.indexOf(u'/');
        if (slash < 0) {
            linkText += rest;
            rest.clear();
            break;
        }
        linkText += takeFront(rest, slash);
        rest.remove(0, 1);
        if (rest.isEmpty())
            break;
        const QChar next = takeFront(rest, 1).at(0).toLower();
        if (next == u'/')
            linkText += u'/';
        else if (next == u'l')
            break;
    }
    return linkText;
}

class OldTextDecoder {
public:
    explicit OldTextDecoder(QTextDocument* document)
        : _cursor(document)
    {
        _format.setFont(QApplication::font());
        _picture.setWidth(16);
        _picture.setHeight(16);
        _picture.setVerticalAlignment(QTextCharFormat::AlignTop);
    }

    void decode(QString rest)
    {
        while (!rest.isEmpty()) {
            const qsizetype slash = rest.indexOf(u'/');
            if (slash < 0) {
                _cursor.insertText(rest, _format);
                return;
            }
            _cursor.insertText(takeFront(rest, slash), _format);
            rest.remove(0, 1);
            if (rest.isEmpty())
                return;
            const QChar code = takeFront(rest, 1).at(0).toLower();
            if (code.unicode() <= 0xFF)
                apply(code.toLatin1(), rest);
        }
    }

private:
    void apply(char code, QString& rest)
    {
        switch (code) {
        case '/':
            _cursor.insertText(QStringLiteral("/"), _format);
            break;
        case 'b':
            _format.setFontWeight(_format.fontWeight() == WEIGHT_BOLD ? WEIGHT_NORMAL : WEIGHT_BOLD);
            break;
        case 'c':
            _format.setForeground(QBrush(QColor(u'#' + takeFront(rest, 6))));
            break;
        case 'i':
            _format.setFontItalic(!_format.fontItalic());
            break;
        case 'l':
            insertLink(takeLinkText(rest));
            break;
        case 'n':
            _format.setFontWeight(WEIGHT_NORMAL);
            _format.setFontItalic(false);
            _format.setFontUnderline(false);
            _format.setAnchor(false);
            break;
        case 'o':
            insertPicture(takeFront(rest, 3).toInt());
            break;
        case 'u':
            _format.setFontUnderline(!_format.fontUnderline());
            break;
        default:
            break;
        }
    }

    void insertLink(const QString& linkText)
    {
        if (linkText.isEmpty())
            return;
        _format.setAnchor(true);
        _format.setAnchorHref(linkText);
        _cursor.insertText(linkText, _format);
        _format.setAnchor(false);
    }

    void insertPicture(int number)
    {
        if (number < 1 || number > BUILTIN_PICTURES.size())
            return;
        _picture.setName(BUILTIN_PICTURES.at(number - 1));
        _cursor.insertImage(_picture);
    }

    QTextCursor _cursor;
    QTextCharFormat _format;
    QTextImageFormat _picture;
};
} // namespace

KChatMessage::KChatMessage()
    : _messageId(proto::createULID())
{
}

KChatMessage* KChatMessage::createFromMe(const QList<KUser*>& to, const QString& html, bool isPublic)
{
    auto* message = new KChatMessage;
    message->_from = KUserMe::me();
    message->_to = to;
    message->_isPublic = isPublic;
    message->_date = QDateTime::currentDateTimeUtc();
    message->_text = html;
    message->_oldProtocolText = oldProtocolTextFromText(html);
    return message;
}

KChatMessage* KChatMessage::createToMe(KUser* from, const QString& text, bool isPublic)
{
    auto* message = new KChatMessage;
    message->_from = from;
    message->_to = meOnly();
    message->_isPublic = isPublic;
    message->_date = QDateTime::currentDateTimeUtc();
    message->_text = text;
    message->_oldProtocolText = oldProtocolTextFromText(text);
    return message;
}

KChatMessage* KChatMessage::createFromMsg(KCnxMsgIn* in, KUserAccepted* from, bool isPublic)
{
    QString text;
    *in >> text;
    return createToMe(from, text, isPublic);
}

KChatMessage* KChatMessage::createFromXml(const QDomElement& element, bool attributeLayout)
{
    auto value = [&](const QString& name, const QString& fallback) {
        if (attributeLayout)
            return element.attribute(name, fallback);
        const QDomElement child = element.firstChildElement(name);
        return child.isNull() ? fallback : child.text();
    };
    auto* message = new KChatMessage;
    message->_isOffline = true;
    message->_to = meOnly();
    message->_id = value(QStringLiteral("id"), QStringLiteral("0")).toInt();
    message->_from = knownUser(value(QStringLiteral("senderid"), QStringLiteral("0")).toInt());
    message->_date = QDateTime::fromString(value(QStringLiteral("creationdate"), QString()), Qt::ISODate);
    const QString messageId = element.attribute(QStringLiteral("messageid"));
    if (!messageId.isEmpty())
        message->_messageId = proto::unmarshallULID(messageId);
    message->_isPublic = element.attribute(QStringLiteral("public")) == QLatin1String("true");
    QString oldText = value(QStringLiteral("text"), QString());
    QString html = value(QStringLiteral("html"), QString());
    QString header;
    QString replacement;
    convertFromAutomaticText(oldText, header, replacement);
    if (!header.isEmpty()) {
        message->_header = header;
        oldText = replacement;
    }
    if (html.isEmpty())
        html = textFromOldProtocolText(oldText);
    message->_text = html;
    message->_oldProtocolText = oldText;
    return message;
}

void KChatMessage::toNetwork(KCnxMsgOut* out) const
{
    qint16 flags = 0;
    if (_isOffline)
        flags |= FLAG_OFFLINE;
    if (_playSound)
        flags |= FLAG_PLAYSOUND;
    if (_isPublic)
        flags |= FLAG_PUBLIC;
    *out << qint32(_id) << _messageId << _date << _text << _oldProtocolText << _header << flags
         << qint32(_from ? _from->id() : 0) << quint32(_to.size());
    for (const KUser* user : _to)
        *out << qint32(user->id());
}

bool KChatMessage::fromNetwork(KCnxMsgIn* in)
{
    qint16 flags = 0;
    qint32 fromId = 0;
    quint32 count = 0;
    *in >> _id >> _messageId >> _date >> _text >> _oldProtocolText >> _header >> flags >> fromId >> count;
    _to.clear();
    // The count comes from the peer: a message that ends early ends the list, however large
    // the count claims to be.
    for (quint32 i = 0; i < count && in->status() == QDataStream::Ok && !in->AtEnd(); ++i) {
        qint32 id = 0;
        *in >> id;
        if (KUser* user = knownUser(id))
            _to.append(user);
    }
    _from = knownUser(fromId);
    if (!_from)
        return false;
    _isOffline = flags & FLAG_OFFLINE;
    _playSound = flags & FLAG_PLAYSOUND;
    _isPublic = flags & FLAG_PUBLIC;
    return true;
}

QString KChatMessage::oldProtocolTextFromText(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    OldTextState state;
    QString out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || fragment.length() == 0)
                continue;
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat()) {
                out += pictureCode(format.toImageFormat().name());
                continue;
            }
            out += state.codesFor(format);
            out += fragment.text().replace(u'/', QStringLiteral("//"));
        }
    }
    // A link that runs to the end is closed, so that the text after it on the receiving side
    // cannot be taken into it.
    if (state.link)
        out += QStringLiteral("/l");
    return out.replace(QChar(0x2028), u'\n');
}

QString KChatMessage::textFromOldProtocolText(const QString& oldText)
{
    QTextDocument document;
    OldTextDecoder decoder(&document);
    decoder.decode(QString(oldText).replace(QChar(0x0B), u'\n'));
    return document.toHtml();
}

void KChatMessage::convertFromAutomaticText(const QString& in, QString& header, QString& text)
{
    if (!in.startsWith(INVITATION_ACCEPTED))
        return;
    const QString rest = QString(in).remove(INVITATION_ACCEPTED);
    if (!rest.isEmpty() && rest != QLatin1String("__NOMESSAGE__")) {
        header = QObject::tr("The invitation you made has been accepted : ");
        text = rest;
    } else {
        header = QObject::tr("The invitation you made has been accepted.");
    }
}
