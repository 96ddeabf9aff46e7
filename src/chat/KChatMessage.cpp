/*
 * Converts chat messages between the forms they take: HTML, the slash-coded text of the old
 * protocol, the peer stream, the XML of history files and of offline messages, and a binary
 * record. Each reader that takes text from outside passes it through KChatHtmlFilter before it
 * reaches the message's HTML, and writers and readers of one form must keep the same fields in the
 * same order. Users travel as ids and are looked up in the current session, so reading depends on
 * a session being open. The old-protocol encoder and decoder near the top mirror each other code
 * by code.
 */
#include "chat/KChatMessage.h"

#include <QApplication>
#include <QDataStream>
#include <QDomDocument>
#include <QDomElement>
#include <QIODevice>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QXmlStreamReader>

#include "KNetwork.h"
#include "KMain.h"
#include "KUserAccepted.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "chat/KChatHtmlFilter.h"
#include "chat/KChatShortcuts.h"
#include "chat/KNetworkChat.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "utils/log.h"

namespace {
// The built-in pictures of the old protocol, numbered from 1.
const QStringList BUILTIN_PICTURES = {
    QStringLiteral(":/smileys/unhappy.png"), QStringLiteral(":/smileys/happy.png"), QStringLiteral(":/smileys/heart.png"),
    QStringLiteral(":/smileys/star.png"), QStringLiteral(":/smileys/clock.png"),
};
// Marker at the start of an automatic text; convertFromAutomaticText() turns it into a translated
// header.
const QString INVITATION_ACCEPTED = QStringLiteral("__INVITATIONACCEPTED__");

// Ids read from messages name users of the session; an unknown id names nobody.
KUser* knownUser(int id)
{
    if (!App || !App->network || !App->network->users())
        return nullptr;
    return App->network->users()->userFromId(id);
}

// Empty rather than a list holding null when nobody is signed in, so that loops over the
// recipients need no check.
QList<KUser*> meOnly()
{
    KUserMe* me = KUserMe::me();
    return me ? QList<KUser*>{me} : QList<KUser*>{};
}

// The emoticon shortcuts of the session; none outside a session.
const KChatShortcuts* shortcuts()
{
    const KNetworkChat* hub = App && App->network ? App->network->networkChat() : nullptr;
    return hub ? hub->shortcuts() : nullptr;
}

// Empty both for a picture without a shortcut and when there is no session; callers treat the two
// alike.
QString sequenceOf(const QString& url)
{
    const KChatShortcuts* set = shortcuts();
    return set ? set->sequenceByUrl().value(url) : QString();
}

// The code has a fixed width because the decoder takes exactly three characters after "/o":
// ":/smileys/heart.png" has index 2 and becomes "/o003". Other pictures fall back to their typed
// sequence, or to a fixed word when they have none.
QString pictureCode(const QString& name)
{
    const qsizetype index = BUILTIN_PICTURES.indexOf(name);
    if (index >= 0)
        return QStringLiteral("/o%1").arg(index + 1, 3, 10, QLatin1Char('0'));
    const QString sequence = sequenceOf(name);
    return sequence.isEmpty() ? QStringLiteral("{Image}") : sequence;
}

// Text as XML 1.0 can hold it: every character it does not allow (control characters, unpaired
// surrogates, U+FFFE and U+FFFF) becomes a space, so that one message cannot make a history file
// unreadable.
QString xmlSafe(const QString& text)
{
    QString safe = text;
    for (qsizetype i = 0; i < safe.size(); ++i) {
        const char16_t c = safe.at(i).unicode();
        // A proper surrogate pair is one valid character and is stepped over whole; a half without
        // its partner falls through to the test below and is replaced.
        if (QChar::isHighSurrogate(c) && i + 1 < safe.size() && QChar::isLowSurrogate(safe.at(i + 1).unicode())) {
            ++i;
            continue;
        }
        const bool allowed = c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c < 0xD800) || (c > 0xDFFF && c < 0xFFFE);
        if (!allowed)
            safe[i] = u' ';
    }
    return safe;
}

// The readers compare with exactly "true", so any other spelling would read back as false.
QString trueFalse(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The content goes in as a text node, so the DOM escapes any markup in it and the HTML of a
// message reads back as one string instead of child elements.
void appendTextElement(QDomDocument& document, QDomElement& parent, const QString& name, const QString& text)
{
    QDomElement element = document.createElement(name);
    element.appendChild(document.createTextNode(xmlSafe(text)));
    parent.appendChild(element);
}

// Reads a 32-bit count as QDataStream writes it before a list. A count that the rest of the
// device cannot hold (each element takes at least four bytes) marks the stream as corrupt, so that
// a damaged record never asks for a huge list.
quint32 readCount(QDataStream& in)
{
    quint32 count = 0;
    in >> count;
    // With 400 bytes left, a count of 1000 is refused because at most 100 elements could follow. A
    // sequential device cannot tell its remaining size, so there the loop in readList() stops at
    // the first failed read instead.
    const QIODevice* device = in.device();
    if (in.status() == QDataStream::Ok && device && !device->isSequential()
        && qint64(count) > (device->size() - device->pos()) / 4) {
        in.setStatus(QDataStream::ReadCorruptData);
        return 0;
    }
    return in.status() == QDataStream::Ok ? count : 0;
}

// All or nothing: a list that breaks off part way is returned empty, and the stream status stays
// bad so that later reads fail too.
template <typename T>
QList<T> readList(QDataStream& in)
{
    QList<T> list;
    const quint32 count = readCount(in);
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        T value{};
        in >> value;
        list.append(value);
    }
    return in.status() == QDataStream::Ok ? list : QList<T>{};
}

// The ten fields of one binary record.
struct OldRecord {
    qint32 id = 0;
    bool offline = false;
    QDateTime date;
    qint32 fromId = 0;
    QString fromName;
    QList<qint32> toIds;
    QStringList toNames;
    QString old;
    QString text;
    QString header;

    // The order must match operator<< field by field, because the record carries no names or
    // lengths by which a reader could find its place again.
    void read(QDataStream& in)
    {
        in >> id >> offline >> date >> fromId >> fromName;
        toIds = readList<qint32>(in);
        toNames = readList<QString>(in);
        in >> old >> text >> header;
    }
};

// Two padded hex digits for each part, since the decoder takes exactly six characters: pure red
// gives "/cff0000".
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

    // Returns the codes to write in front of a fragment. Bold, italic and underline codes are
    // toggles, so one is written only where the state changes: plain "a", bold "b", plain "c"
    // become "a/bb/bc". Colour is absolute and is written with its full value. The state must
    // therefore live through the whole text and see the fragments in order.
    QString codesFor(const QTextCharFormat& format)
    {
        if (format.isAnchor() != link) {
            link = format.isAnchor();
            return QStringLiteral("/l");
        }
        // Inside a link the decoder reads everything up to the closing code as link text, so no
        // formatting codes may be written there.
        if (link)
            return QString();
        QString codes;
        const bool fragmentBold = format.hasProperty(QTextFormat::FontWeight) && format.fontWeight() > QFont::Normal;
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

// Turns old-protocol text back into a formatted document. The format is kept between inserts,
// because a code affects all text after it until it is changed again.
class OldTextDecoder {
public:
    explicit OldTextDecoder(QTextDocument* document)
        : _cursor(document)
    {
        _format.setFont(QApplication::font());
        // The picture code carries no size, so each built-in picture gets the same one.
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
            // A single slash at the very end has no code letter and is dropped.
            if (rest.isEmpty())
                return;
            // Lower-casing makes "/B" and "/b" the same code. A character beyond Latin-1 cannot be
            // a code and is skipped with its slash.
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
            _format.setFontWeight(_format.fontWeight() == QFont::Bold ? QFont::Normal : QFont::Bold);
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
            // Resets weight, italic, underline and link; the colour set by an earlier code stays.
            _format.setFontWeight(QFont::Normal);
            _format.setFontItalic(false);
            _format.setFontUnderline(false);
            _format.setAnchor(false);
            break;
        case 'o':
            // Text that is not a number converts to 0, which insertPicture() ignores, as it does
            // every number outside the table.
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
        // The old protocol has no separate address: the visible text is also the target. The
        // anchor is switched off again so that the text after the link is not part of it.
        _format.setAnchor(true);
        _format.setAnchorHref(linkText);
        _cursor.insertText(linkText, _format);
        _format.setAnchor(false);
    }

    void insertPicture(int number)
    {
        if (number < 1 || number > BUILTIN_PICTURES.size())
            return;
        // Numbers start at 1 and the table at 0, so "/o003" names the entry at index 2.
        _picture.setName(BUILTIN_PICTURES.at(number - 1));
        _cursor.insertImage(_picture);
    }

    QTextCursor _cursor;
    QTextCharFormat _format;
    QTextImageFormat _picture;
};
} // namespace

// These markers wrap an emoticon: its typed sequence, then directly its picture. The same literals
// are looked for when units are read back from peers and history, so changing one would leave
// stored units unrecognised.
const QString KChatMessage::SEQ_START = QStringLiteral("<quillmesh_seq>");
const QString KChatMessage::SEQ_END = QStringLiteral("</quillmesh_seq>");
const QString KChatMessage::IMG_START = QStringLiteral("<quillmesh_img>");
const QString KChatMessage::IMG_END = QStringLiteral("</quillmesh_img>");

// Every message starts with a fresh id; the readers replace it when the source holds one. A binary
// record has none, so a message read from it keeps the id made here.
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
    // Both texts are derived from the same untouched HTML. The old-protocol encoder finds a
    // sequence by the picture's name, so it must not be given the wrapped text, where the sequence
    // would appear a second time.
    message->_text = shortcutProcessFromText(html);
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
    // The text is stored as given: a caller that passes text from someone else has to filter it
    // first, as createFromMsg() does.
    message->_text = text;
    message->_oldProtocolText = oldProtocolTextFromText(text);
    return message;
}

KChatMessage* KChatMessage::createFromMsg(KCnxMsgIn* in, KUserAccepted* from, bool isPublic)
{
    QString text;
    *in >> text;
    return createToMe(from, KChatHtmlFilter::filter(text), isPublic);
}

// Reads an offline message whose values are either attributes or child elements of the same names;
// "messageid" and "public" are attributes in both layouts. It returns a message even when the
// sender is unknown. Such a message has a null sender, and toXMLfile() gives a null element for
// it. The caller owns the result.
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
    // This has to come before the HTML fallback, so that HTML made from the old text is built from
    // the sender's own words and not from the marker.
    convertFromAutomaticText(oldText, header, replacement);
    if (!header.isEmpty()) {
        message->_header = header;
        oldText = replacement;
    }
    // With no HTML given, the old text supplies it. The decoder returns a complete HTML document,
    // which the filter then reduces to chat text; an empty old text ends as an empty string.
    if (html.isEmpty())
        html = textFromOldProtocolText(oldText);
    message->_text = KChatHtmlFilter::filter(html);
    message->_oldProtocolText = oldText;
    return message;
}

// fromNetwork() reads exactly this order and these widths. A missing sender is written as id 0,
// and the recipients follow their count as bare ids.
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

// False means that the sender is not a user of this session. By then the texts are already filled
// in but the flags are not, so the message should be dropped. Unknown recipients are merely left
// out.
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
    _text = KChatHtmlFilter::filter(_text);
    // A header from a peer is filtered as peer text, so the link that accepts a recommendation
    // does not survive in it; that link is kept only in headers read back from local records.
    _header = KChatHtmlFilter::filter(_header);
    _from = knownUser(fromId);
    if (!_from)
        return false;
    _isOffline = flags & FLAG_OFFLINE;
    _playSound = flags & FLAG_PLAYSOUND;
    _isPublic = flags & FLAG_PUBLIC;
    return true;
}

// Walks the fragments and writes the format changes as slash codes. A slash in the text is
// doubled, so "1/2" becomes "1//2", since the decoder would take a single one for the start of a
// code.
QString KChatMessage::oldProtocolTextFromText(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    OldTextState state;
    state.colour = App ? App->colors.black : QColor(Qt::black);
    QString out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || fragment.length() == 0)
                continue;
            const QTextCharFormat format = fragment.charFormat();
            // A picture's own text is only a placeholder character, so its code is written instead
            // and the formatting state is left alone.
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
    // U+2028 is how the rich-text document holds a line break inside a paragraph; the old protocol
    // uses a plain newline.
    return out.replace(QChar(0x2028), u'\n');
}

// Returns a full HTML document with head and body, unfiltered. Link targets come straight from the
// text, so the result has to pass KChatHtmlFilter before it is shown or stored, as in
// createFromXml().
QString KChatMessage::textFromOldProtocolText(const QString& oldText)
{
    QTextDocument document;
    OldTextDecoder decoder(&document);
    decoder.decode(QString(oldText).replace(QChar(0x0B), u'\n'));
    return document.toHtml();
}

// Leaves both outputs untouched when the marker is absent, so the caller can tell by an empty
// header. "__INVITATIONACCEPTED__hello" gives the header ending in a colon and the text "hello";
// with nothing or "__NOMESSAGE__" behind the marker only the header is set.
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

// The document is a handle that shares its content, so passing it by value still creates the
// elements in the caller's document. The element is not inserted anywhere; that is left to the
// caller. A message without a sender gives a null element, because fromXMLfile() could not read it
// back.
QDomElement KChatMessage::toXMLfile(QDomDocument document) const
{
    if (!_from)
        return QDomElement();
    QDomElement element = document.createElement(QStringLiteral("msg"));
    element.setAttribute(QStringLiteral("id"), QString::number(_id));
    element.setAttribute(QStringLiteral("offline"), trueFalse(_isOffline));
    // Whole seconds only: the milliseconds of the date do not survive the history.
    element.setAttribute(QStringLiteral("date"), QString::number(_date.toSecsSinceEpoch()));
    element.setAttribute(QStringLiteral("fromId"), QString::number(_from->id()));
    // Names are chosen by users, so they need the same character cleaning as the message text.
    element.setAttribute(QStringLiteral("fromName"), xmlSafe(_from->name()));
    element.setAttribute(QStringLiteral("public"), trueFalse(_isPublic));
    element.setAttribute(QStringLiteral("messageId"), proto::marshallULID(_messageId));
    for (const KUser* user : _to) {
        QDomElement to = document.createElement(QStringLiteral("to"));
        to.setAttribute(QStringLiteral("id"), QString::number(user->id()));
        to.setAttribute(QStringLiteral("name"), xmlSafe(user->name()));
        element.appendChild(to);
    }
    appendTextElement(document, element, QStringLiteral("head"), _header);
    appendTextElement(document, element, QStringLiteral("txt"), _text);
    appendTextElement(document, element, QStringLiteral("old"), _oldProtocolText);
    return element;
}

// Expects the reader on the start tag of a "msg". The id, the date and a sender known to the
// session are required; the other attributes have defaults. On false the message may be partly
// filled, and the reader stands wherever reading stopped, which readMessages() takes into account.
bool KChatMessage::fromXMLfile(QXmlStreamReader& reader)
{
    if (reader.name() != QLatin1String("msg")) {
        qCWarning(utils::log::debug) << "Error reading message fromXMLfile: xml tag is not a 'msg'" << reader.name();
        return false;
    }
    const QXmlStreamAttributes attributes = reader.attributes();
    bool ok = false;
    _id = attributes.value(QStringLiteral("id")).toInt(&ok);
    if (!ok) {
        qCWarning(utils::log::debug) << "Error reading message fromXMLfile: id not found";
        return false;
    }
    _isOffline = attributes.value(QStringLiteral("offline")) == QLatin1String("true");
    // Whole seconds in the signed 32-bit range.
    const qint32 seconds = attributes.value(QStringLiteral("date")).toInt(&ok);
    if (!ok) {
        qCWarning(utils::log::debug) << "Error reading message fromXMLfile: date not found";
        return false;
    }
    _date = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    const int fromId = attributes.value(QStringLiteral("fromId")).toInt(&ok);
    if (!ok) {
        qCWarning(utils::log::debug) << "Error reading message fromXMLfile: fromId not found";
        return false;
    }
    _from = knownUser(fromId);
    if (!_from) {
        qCInfo(utils::log::debug) << "Error reading message fromXMLfile: userId is not in the network" << fromId;
        return false;
    }
    _isPublic = attributes.value(QStringLiteral("public")) == QLatin1String("true");
    const QString messageId = attributes.value(QStringLiteral("messageId")).toString();
    if (!messageId.isEmpty())
        _messageId = proto::unmarshallULID(messageId);
    while (reader.readNextStartElement()) {
        const QStringView name = reader.name();
        if (name == QLatin1String("to")) {
            const int id = reader.attributes().value(QStringLiteral("id")).toInt(&ok);
            if (!ok) {
                qCWarning(utils::log::debug) << "Error reading message fromXMLfile: to not found";
                return false;
            }
            if (KUser* user = knownUser(id))
                _to.append(user);
            // Moves past the end of this element; otherwise the next readNextStartElement() would
            // see its end tag and finish the message early.
            reader.skipCurrentElement();
        } else if (name == QLatin1String("head")) {
            // Headers are notices that this client wrote, so the accept link may stay here, while
            // the message text below is held to the stricter peer rules.
            _header = KChatHtmlFilter::filter(reader.readElementText(), KChatHtmlFilter::NOTICE_LINKS);
        } else if (name == QLatin1String("txt")) {
            _text = KChatHtmlFilter::filter(reader.readElementText());
        } else if (name == QLatin1String("old")) {
            _oldProtocolText = reader.readElementText();
        } else {
            // An element of another name ends the reading, and the message keeps what came before
            // it. readMessages() then passes over the rest, since it reacts only to "msg" tags.
            break;
        }
    }
    // The loop above ends the same way at the closing tag and on broken XML, so the error has to
    // be asked for separately.
    if (reader.hasError()) {
        qCWarning(utils::log::debug) << "Error reading XML chat message (From network)" << reader.error();
        return false;
    }
    return true;
}

// Returns the readable messages in file order, owned by the caller. Malformed XML ends the loop,
// because atEnd() is also true after an error; the messages read before that point are still
// returned.
QList<KChatMessage*> KChatMessage::readMessages(QXmlStreamReader& reader)
{
    QList<KChatMessage*> messages;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != QLatin1String("msg"))
            continue;
        auto* message = new KChatMessage;
        if (message->fromXMLfile(reader)) {
            messages.append(message);
            continue;
        }
        delete message;
        // After a refusal the reader still stands on a start tag, either the "msg" itself or a
        // "to" without an id. Skipping that element moves past it and lets the loop go on to the
        // next message.
        if (!reader.hasError() && reader.tokenType() == QXmlStreamReader::StartElement)
            reader.skipCurrentElement();
    }
    return messages;
}

// Ids and names are written as two parallel lists, each with its own count. The public flag and
// the message id are not part of the record.
QDataStream& operator<<(QDataStream& out, const KChatMessage& message)
{
    QList<qint32> toIds;
    QStringList toNames;
    for (const KUser* user : message._to) {
        toIds.append(user->id());
        toNames.append(user->name());
    }
    out << qint32(message._id) << message._isOffline << message._date << qint32(message._from ? message._from->id() : 0)
        << (message._from ? message._from->name() : QString()) << toIds << toNames << message._oldProtocolText
        << message._text << message._header;
    return out;
}

// The stored names are read only to keep the stream in step; users are found by id. An unknown
// sender leaves a null sender here instead of a failure, and the stream's status tells whether the
// record was complete.
QDataStream& operator>>(QDataStream& in, KChatMessage& message)
{
    OldRecord record;
    record.read(in);
    message._id = record.id;
    message._isOffline = record.offline;
    message._date = record.date;
    message._text = KChatHtmlFilter::filter(record.text);
    message._oldProtocolText = record.old;
    message._header = KChatHtmlFilter::filter(record.header, KChatHtmlFilter::NOTICE_LINKS);
    message._from = knownUser(record.fromId);
    message._to.clear();
    for (qint32 id : std::as_const(record.toIds)) {
        if (KUser* user = knownUser(id))
            message._to.append(user);
    }
    return in;
}

// The record does not state its length, so the only way to the next one is to read all its fields
// and throw them away.
void KChatMessage::skipMessage(QDataStream& in)
{
    OldRecord().read(in);
}

QString KChatMessage::srcFromHtmlTag(const QString& tag)
{
    const qsizetype found = tag.indexOf(QStringLiteral("src="));
    if (found < 0)
        return QString();
    // Steps over "src=" and the opening double quote, five characters in all. A missing closing
    // quote takes the value to the end of the tag. Entities in the value are not decoded.
    const qsizetype start = found + 5;
    const qsizetype end = tag.indexOf(u'"', start);
    return end < 0 ? tag.mid(start) : tag.mid(start, end - start);
}

// Wraps each picture that has a shortcut in a unit of sequence and picture; other pictures stay
// bare. The text must not hold units yet, since their pictures would be wrapped again.
QString KChatMessage::shortcutProcessFromText(const QString& html)
{
    QString text = html;
    qsizetype position = text.indexOf(QStringLiteral("<img"));
    while (position >= 0) {
        const qsizetype close = text.indexOf(u'>', position);
        const QString tag = close < 0 ? text.mid(position) : text.mid(position, close - position + 1);
        const QString sequence = sequenceOf(srcFromHtmlTag(tag));
        if (!sequence.isEmpty()) {
            const QString wrapped = SEQ_START + sequence + SEQ_END + IMG_START + tag + IMG_END;
            text.replace(position, tag.size(), wrapped);
            // Together with the + 1 of the next search this continues right behind the new unit.
            // The unit contains the same picture tag, so searching from its start would wrap it
            // without end.
            position += wrapped.size() - 1;
        }
        position = text.indexOf(QStringLiteral("<img"), position + 1);
    }
    return text;
}

// The reverse of the wrapping: each unit is reduced to its sequence or its picture. In the mode
// that is neither none nor all, only built-in pictures that have a shortcut in this session stay
// pictures, and the others become their sequence.
QString KChatMessage::textFromShortcutProcess(const QString& text, _ECHATEMOTICONUSE mode)
{
    QString result = text;
    qsizetype position = result.indexOf(SEQ_START);
    while (position >= 0) {
        // Searching from the beginning works because earlier units are already replaced, so the
        // first end marker belongs to this unit. When there is none, -1 is below the position and
        // the unit runs to the end of the text.
        const qsizetype close = result.indexOf(IMG_END);
        const QString unit = close < position ? result.mid(position) : result.mid(position, close + IMG_END.size() - position);
        // Within the unit, a missing closing marker takes the text to the end.
        auto between = [&unit](const QString& open, const QString& end) {
            const qsizetype start = unit.indexOf(open);
            if (start < 0)
                return QString();
            const qsizetype from = start + open.size();
            const qsizetype stop = unit.indexOf(end, from);
            return stop < 0 ? unit.mid(from) : unit.mid(from, stop - from);
        };
        const QString sequence = between(SEQ_START, SEQ_END);
        const QString picture = between(IMG_START, IMG_END);
        QString replacement;
        if (mode == CHATEMOTICON_NONE) {
            replacement = sequence;
        } else if (mode == CHATEMOTICON_ALL) {
            replacement = picture;
        } else {
            const QString source = srcFromHtmlTag(picture);
            replacement = KChatShortcuts::isBuiltInUrl(source) && !sequenceOf(source).isEmpty() ? picture : sequence;
        }
        // Each pass shortens the text, so the loop ends.
        result.replace(unit, replacement);
        // Equal units are all replaced in the same pass. The search goes on from the same
        // position, because the next unit may begin directly behind a short replacement.
        position = result.indexOf(SEQ_START, position);
    }
    return result;
}
