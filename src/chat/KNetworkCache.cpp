/*
 * Keeps chat pictures in memory and in files, and exchanges them with contacts' computers. A
 * picture made here gets a name built from the installation, the owner and a counter; sending a
 * message that contains it records the recipients, and that record is checked when a contact asks
 * for it. Reading a picture that is not held asks its owner for it, and the chunks gather in that
 * contact's set until the announced size is reached, when the picture is stored and signalled. The
 * same set queues what the contact asks for.
 */
#include "chat/KNetworkCache.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>

#include "KMain.h"
#include "KNetwork.h"
#include "KUserAccepted.h"
#include "KUserMe.h"
#include "chat/KChatMessage.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"
#include "utils/assert_log.h"
#include "utils/log.h"
#include "utils/saveFile.h"

namespace {
const QString FOLDER = QStringLiteral("ressources");
const QString NEXT_ID_KEY = QStringLiteral("NetworkCache_NextRessourceId");
const QString RECIPIENTS_FILE = QStringLiteral("recipients.xml");
// "/ressources/" and the kind with its "_".
constexpr int NAME_HEAD = 17;

void sendRequest(KUserConnection* connection, const QString& name, int offset)
{
    KCnxMsgOut* out = connection->newOut();
    *out << CACHEMSG_REQUESTRESSOURCE << name << qint32(offset);
    connection->sendMsg(out, true);
}

QList<KUserConnection*> connectedComputers(KUserAccepted* user)
{
    QList<KUserConnection*> computers = user->connections()->connections();
    computers.removeIf([](KUserConnection* c) { return !c->isConnected(); });
    return computers;
}

// The picture's bytes as they are stored: stills reduced and turned into PNG, animations kept.
bool preparePicture(QByteArray& bytes, QByteArray& format, bool& animated, QSize& size)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    format = QImageReader::imageFormat(&buffer);
    if (format.isEmpty())
        return false;
    QImageReader reader(&buffer, format);
    QImage image = reader.read();
    if (image.isNull())
        return false;
    // The delay decides only where the reader cannot count the frames: this Qt's GIF reader
    // gives a one-frame GIF a delay of its own.
    const int frames = reader.imageCount();
    // A count of one is a still whatever delay the reader gives; zero or less means the count is
    // unknown, and then a positive delay marks an animation.
    animated = frames > 1 || (frames <= 0 && reader.nextImageDelay() > 0);
    size = image.size();
    if (animated)
        return true;
    // The longer side becomes 256 and the other follows in proportion: 1024 x 512 becomes 256 x
    // 128, and a square takes the height branch. Smaller pictures are not enlarged.
    if (image.width() > KNetworkCache::MAX_STILL_SIZE || image.height() > KNetworkCache::MAX_STILL_SIZE)
        image = image.width() > image.height() ? image.scaledToWidth(KNetworkCache::MAX_STILL_SIZE, Qt::SmoothTransformation)
                                               : image.scaledToHeight(KNetworkCache::MAX_STILL_SIZE, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    if (!image.save(&out, "PNG"))
        return false;
    bytes = png;
    format = "png";
    size = image.size();
    return true;
}
} // namespace

KNetworkCache::KNetworkCache(KNetwork* network)
    : QObject(network)
    , _network(network)
    , _nextRessourceId(network->GetSettings()->value(NEXT_ID_KEY, 1).toInt())
{
    if (!network->dataPath().isEmpty())
        QDir(network->dataPath()).mkpath(FOLDER);
    readRecipients();
}

KNetworkCache::~KNetworkCache()
{
    qDeleteAll(_sets);
}

bool KNetworkCache::isValidRessourceName(const QString& name)
{
    // The name is later appended to the data path, so digits and an alphanumeric extension leave
    // no room for a separator or "..". The \z ends the match at the very last character, where $
    // would also accept a trailing newline.
    static const QRegularExpression form(QStringLiteral("^/ressources/(anim|stil)_[0-9]{1,10}_[0-9]{1,10}_[0-9]{1,10}\\.[A-Za-z0-9]+\\z"));
    return form.match(name).hasMatch();
}

bool KNetworkCache::isImage(const QString& text)
{
    return text.startsWith(u'/' + FOLDER);
}

bool KNetworkCache::isImageAnimated(const QString& text)
{
    return text.startsWith(u'/' + FOLDER + QStringLiteral("/anim_"));
}

KUserAccepted* KNetworkCache::userFromRessourceName(const QString& name)
{
    if (!isValidRessourceName(name) || !App->network)
        return nullptr;
    // NAME_HEAD skips the first 17 characters, 12 for the folder part and 5 for the kind:
    // "/ressources/stil_12_34_5.png" leaves "12", "34" and "5.png", the installation, the owner
    // and the number.
    const QStringList fields = name.mid(NAME_HEAD).split(u'_');
    bool installOk = false;
    bool ownerOk = false;
    // Ten digits can exceed 32 bits, for example 9999999999, so a name of the right form may still
    // fail to convert and then has no owner.
    const uint installId = fields.value(0).toUInt(&installOk);
    const uint ownerId = fields.value(1).toUInt(&ownerOk);
    if (!installOk || !ownerOk)
        return nullptr;
    KUserAccepted* owner = App->network->userAcceptedById(ownerId);
    // My own id with another installation's id names a picture made on another device of mine,
    // which this one must not treat as its own.
    if (owner && owner->isMe() && installId != App->installId)
        return nullptr;
    return owner;
}

QString KNetworkCache::ressourceFilePath(const QString& name) const
{
    if (!isValidRessourceName(name) || _network->dataPath().isEmpty())
        return QString();
    return QDir::toNativeSeparators(_network->dataPath() + name);
}

QString KNetworkCache::createRessourceData(const QByteArray& bytes, QSize* size)
{
    const KUserMe* me = KUserMe::me();
    QByteArray data = bytes;
    QByteArray format;
    bool animated = false;
    QSize pictureSize;
    // What contacts would refuse to fetch is not made at all.
    if (!me || !preparePicture(data, format, animated, pictureSize) || data.size() > MAX_RESSOURCE_SIZE)
        return QString();
    if (size)
        *size = pictureSize;
    // The number is taken only once the picture has passed every check, so a refused one uses
    // none.
    const int number = _nextRessourceId++;
    const QString name = QStringLiteral("/%1/%2_%3_%4_%5.%6")
                             .arg(FOLDER, animated ? QStringLiteral("anim") : QStringLiteral("stil"))
                             .arg(App->installId)
                             .arg(me->id())
                             .arg(number)
                             .arg(QString::fromLatin1(format.toLower()));
    // Storing the advanced counter keeps names unique after a restart; a reused number would put
    // new bytes under a name that sent messages already carry.
    _network->GetSettings()->setValue(NEXT_ID_KEY, _nextRessourceId);
    setRessourceData(name, data);
    return name;
}

QString KNetworkCache::createRessourceDataFromFile(const QString& path, QSize* size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return createRessourceData(file.readAll(), size);
}

QString KNetworkCache::createRessourceDataFromImage(const QImage& image, QSize* size)
{
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    image.save(&out, "PNG");
    return createRessourceData(png, size);
}

QString KNetworkCache::recipientsFilePath() const
{
    return _network->dataPath().isEmpty() ? QString() : _network->dataPath() + u'/' + FOLDER + u'/' + RECIPIENTS_FILE;
}

void KNetworkCache::addRecipients(const QString& text, const QList<KUser*>& recipients)
{
    QList<int> contacts;
    for (const KUser* user : recipients) {
        if (user->userType() == USERTYPE_ACCEPTED)
            contacts.append(user->id());
    }
    bool added = false;
    for (qsizetype at = text.indexOf(QLatin1String("<img")); at >= 0 && !contacts.isEmpty();
         at = text.indexOf(QLatin1String("<img"), at + 1)) {
        const qsizetype close = text.indexOf(u'>', at);
        const QString name = KChatMessage::srcFromHtmlTag(close < 0 ? text.mid(at) : text.mid(at, close - at + 1));
        const KUserAccepted* owner = userFromRessourceName(name);
        if (!owner || !owner->isMe())
            continue;
        QSet<int>& known = _recipients[name];
        // The size before and after the union shows whether someone is new: {3, 5} united with {5,
        // 8} grows from 2 to 3 and the file is rewritten, while sending to the same contacts again
        // writes nothing.
        const qsizetype before = known.size();
        known.unite(QSet<int>(contacts.cbegin(), contacts.cend()));
        added = added || known.size() != before;
    }
    if (added)
        writeRecipients();
}

bool KNetworkCache::maySend(const QString& name, const KUserAccepted* contact) const
{
    // value() gives an empty set for an unknown picture without adding an entry, so the answer is
    // then no for everyone but my own devices.
    return contact && (contact->isMe() || _recipients.value(name).contains(contact->id()));
}

// One element per picture: its name and the ids of those it was sent to, separated by blanks.
void KNetworkCache::readRecipients()
{
    QFile file(recipientsFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    QXmlStreamReader reader(&file);
    while (reader.readNextStartElement()) {
        if (reader.name() != QLatin1String("recipients"))
            break;
        while (reader.readNextStartElement()) {
            const bool picture = reader.name() == QLatin1String("ressource");
            const QString name = reader.attributes().value(QLatin1String("name")).toString();
            const QStringList ids = reader.attributes().value(QLatin1String("to")).toString().split(u' ', Qt::SkipEmptyParts);
            // Skipping must come after the attributes are copied, as it moves the reader on, and
            // before the continue below, so that the next pass starts at a sibling element.
            reader.skipCurrentElement();
            if (!picture || !isValidRessourceName(name))
                continue;
            for (const QString& text : ids) {
                bool ok = false;
                const int id = text.toInt(&ok);
                if (ok)
                    _recipients[name].insert(id);
            }
        }
    }
}

void KNetworkCache::writeRecipients() const
{
    const QString path = recipientsFilePath();
    if (path.isEmpty())
        return;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    QXmlStreamWriter writer(&file);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("recipients"));
    for (auto it = _recipients.cbegin(); it != _recipients.cend(); ++it) {
        QList<int> ids(it.value().cbegin(), it.value().cend());
        std::sort(ids.begin(), ids.end());
        QStringList texts;
        for (const int id : std::as_const(ids))
            texts.append(QString::number(id));
        writer.writeEmptyElement(QStringLiteral("ressource"));
        writer.writeAttribute(QStringLiteral("name"), it.key());
        writer.writeAttribute(QStringLiteral("to"), texts.join(u' '));
    }
    writer.writeEndElement();
    writer.writeEndDocument();
    if (!writer.hasError())
        utils::commitWhole(file);
}

void KNetworkCache::setRessourceData(const QString& name, const QByteArray& bytes)
{
    // Memory comes first, so a slot of ressourceModified that reads the picture gets the new
    // bytes, and a failed write still leaves them usable for this session. Empty bytes record that
    // the picture could not be had.
    _cache.insert(name, bytes);
    emit ressourceModified(name);
    const QString path = ressourceFilePath(name);
    if (path.isEmpty())
        return;
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly))
        utils::writeWhole(file, bytes);
}

QByteArray KNetworkCache::ressourceData(const QString& name)
{
    // An empty entry counts as an answer too: a picture being fetched or refused stays empty here
    // until setRessourceData replaces it, which is what limits requests to one per session.
    if (const auto cached = _cache.constFind(name); cached != _cache.constEnd())
        return *cached;
    if (!isValidRessourceName(name))
        return QByteArray();
    QByteArray bytes;
    KUserAccepted* owner = userFromRessourceName(name);
    // During a fetch neither the file nor the owner is asked again; requestRessource expects a
    // name that is not yet in the set.
    if (owner && !isRequestingRessource(name)) {
        QFile file(ressourceFilePath(name));
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        if (bytes.isEmpty())
            requestRessource(name, owner);
    }
    _cache.insert(name, bytes);
    return bytes;
}

bool KNetworkCache::isRequestingRessource(const QString& name) const
{
    return std::any_of(_sets.begin(), _sets.end(), [&](const TRessourcesSet* s) { return s->_receivedRessources.contains(name); });
}

void KNetworkCache::requestRessource(const QString& name, KUserAccepted* owner)
{
    TRessourcesSet* s = _sets.value(owner->id());
    // One set serves both directions and is made by whichever comes first. The signals are
    // connected only then: the user's here, the connection's in onMsgRequestRessource.
    if (!s) {
        s = new TRessourcesSet;
        _sets.insert(owner->id(), s);
        connect(owner, &KUserAccepted::connected, this, &KNetworkCache::UserConnected);
        connect(owner, &KUserAccepted::disconnected, this, &KNetworkCache::UserDisconnected);
    }
    ASSERT_LOG(!s->_receivedRessources.contains(name));
    // The empty entry marks the fetch as running and means that zero bytes are held. With no
    // computer connected it simply waits until resumeFetches asks for it.
    s->_receivedRessources.insert(name, QByteArray());
    for (KUserConnection* computer : connectedComputers(owner))
        sendRequest(computer, name, 0);
}

bool KNetworkCache::msgEvent(short type, KCnxMsgIn* message)
{
    if (!message->connection())
        return true;
    switch (quint16(type)) {
    case CACHEMSG_REQUESTRESSOURCE:
        onMsgRequestRessource(message);
        break;
    case CACHEMSG_RESSOURCEDATA:
        onMsgRessourceData(message);
        break;
    case CACHEMSG_RESSOURCEERROR:
        onMsgRessourceError(message);
        break;
    default:
        break;
    }
    return true;
}

void KNetworkCache::onMsgRequestRessource(KCnxMsgIn* message)
{
    QString name;
    qint32 offset = 0;
    *message >> name >> offset;
    KUserConnection* connection = message->connection();
    const KUserAccepted* owner = userFromRessourceName(name);
    // One error answers an unusable name, a picture that is not mine and one this contact was
    // never sent; it lets the asking side end its fetch.
    if (!owner || !owner->isMe() || !maySend(name, connection->user())) {
        KCnxMsgOut* out = connection->newOut();
        *out << CACHEMSG_RESSOURCEERROR << name;
        connection->sendMsg(out, true);
        return;
    }
    const int userId = connection->user()->id();
    TRessourcesSet* s = _sets.value(userId);
    if (!s) {
        s = new TRessourcesSet;
        _sets.insert(userId, s);
        connect(connection, &KUserConnection::connected, this, &KNetworkCache::ConnectionConnected);
        connect(connection, &KUserConnection::disconnected, this, &KNetworkCache::ConnectionDisconnected);
    }
    // Asked again while it is being sent: it is sent once, from where the last request said.
    ASSERT_LOG(!s->_requestedRessources.contains(name));
    s->_sendOffsets.insert(name, offset);
    if (s->_requestedRessources.contains(name))
        return;
    s->_requestedRessources.append(name);
    // Only the first queued picture starts the sending; later ones are reached when those before
    // them are finished.
    if (s->_requestedRessources.size() != 1)
        return;
    connect(connection, &KUserConnection::readyWrite, this, &KNetworkCache::continueToSendRessourcesSlot,
            Qt::UniqueConnection);
    // The first chunk is sent directly, and each readyWrite then brings the next.
    continueToSendRessources(connection);
}

void KNetworkCache::continueToSendRessourcesSlot()
{
    if (auto* connection = qobject_cast<KUserConnection*>(sender()))
        continueToSendRessources(connection);
}

void KNetworkCache::continueToSendRessources(KUserConnection* connection)
{
    TRessourcesSet* s = _sets.value(connection->user()->id());
    if (!s || s->_requestedRessources.isEmpty()) {
        disconnect(connection, &KUserConnection::readyWrite, this, &KNetworkCache::continueToSendRessourcesSlot);
        return;
    }
    const QString name = s->_requestedRessources.first();
    const QByteArray bytes = ressourceData(name);
    const int total = int(bytes.size());
    // An offset outside the resource finishes it with one last, empty chunk.
    const int offset = std::clamp(s->_sendOffsets.value(name, 0), 0, total);
    // Each call sends one chunk. For 5000 bytes they start at 0, 2048 and 4096 and hold 2048, 2048
    // and 904 bytes; after the last, next is 5000 and the picture leaves the queue.
    const QByteArray chunk = bytes.mid(offset, CHUNK_SIZE);
    KCnxMsgOut* out = connection->newOut();
    *out << CACHEMSG_RESSOURCEDATA << name << qint32(total) << qint32(offset) << chunk;
    connection->sendMsg(out, true);
    const int next = offset + int(chunk.size());
    s->_sendOffsets.insert(name, next);
    if (next >= total) {
        s->_sendOffsets.remove(name);
        s->_requestedRessources.removeFirst();
    }
    if (s->_requestedRessources.isEmpty())
        disconnect(connection, &KUserConnection::readyWrite, this, &KNetworkCache::continueToSendRessourcesSlot);
}

void KNetworkCache::onMsgRessourceData(KCnxMsgIn* message)
{
    KUserAccepted* contact = message->connection()->user();
    TRessourcesSet* s = _sets.value(contact->id());
    if (!s)
        return;
    QString name;
    qint32 total = 0;
    qint32 offset = 0;
    QByteArray chunk;
    *message >> name >> total >> offset >> chunk;
    // Only what I asked this contact for is taken, and only up to the size a picture may have.
    const auto fetching = s->_receivedRessources.find(name);
    if (fetching == s->_receivedRessources.end() || userFromRessourceName(name) != contact)
        return;
    // The announced size bounds what is gathered in memory. A refusal ends the fetch and stores
    // empty bytes, so the picture is not asked for again in this session.
    if (total < 0 || total > MAX_RESSOURCE_SIZE) {
        qCWarning(utils::log::recieved) << "picture refused: it announces" << total << "bytes";
        s->_receivedRessources.erase(fetching);
        setRessourceData(name, QByteArray());
        return;
    }
    QByteArray& held = fetching.value();
    // Only the next chunk is taken, and never past the announced size.
    if (offset != held.size() || qint64(offset) + chunk.size() > total)
        return;
    held += chunk;
    if (held.size() < total)
        return;
    // held refers into the entry that erase destroys, so the bytes are copied first. The entry
    // goes before the signal, and slots then no longer see the fetch as running.
    const QByteArray bytes = held;
    s->_receivedRessources.erase(fetching);
    setRessourceData(name, bytes);
}

void KNetworkCache::onMsgRessourceError(KCnxMsgIn* message)
{
    TRessourcesSet* s = _sets.value(message->connection()->user()->id());
    if (!s)
        return;
    QString name;
    *message >> name;
    // remove() tells whether the picture was being fetched; an error nobody waited for must not
    // replace a stored picture with empty bytes.
    if (!isValidRessourceName(name) || !s->_receivedRessources.remove(name))
        return;
    setRessourceData(name, QByteArray());
}

void KNetworkCache::dropStaleRequests(TRessourcesSet* s)
{
    if (s->_requestedRessources.isEmpty())
        return;
    ASSERT_LOG(s->_requestedRessources.isEmpty());
    s->_requestedRessources.clear();
}

void KNetworkCache::resumeFetches(const TRessourcesSet* s, KUserConnection* connection)
{
    // The bytes already held are the offset: with 4096 held, sending goes on at the third chunk.
    for (auto it = s->_receivedRessources.cbegin(); it != s->_receivedRessources.cend(); ++it)
        sendRequest(connection, it.key(), int(it.value().size()));
}

void KNetworkCache::stopServing(TRessourcesSet* s, KUserConnection* connection)
{
    // Ends serving for the whole contact, as the queue belongs to the user and not to one
    // connection. The half-received pictures stay, for resumeFetches to complete.
    disconnect(connection, &KUserConnection::readyWrite, this, &KNetworkCache::continueToSendRessourcesSlot);
    s->_requestedRessources.clear();
    s->_sendOffsets.clear();
}

void KNetworkCache::UserConnected()
{
    auto* contact = qobject_cast<KUserAccepted*>(sender());
    TRessourcesSet* s = contact ? _sets.value(contact->id()) : nullptr;
    if (!s)
        return;
    // The queue from before is emptied first; otherwise a repeated request would find its name
    // still listed and start no sending.
    dropStaleRequests(s);
    for (KUserConnection* computer : connectedComputers(contact))
        resumeFetches(s, computer);
}

void KNetworkCache::ConnectionConnected()
{
    auto* connection = qobject_cast<KUserConnection*>(sender());
    TRessourcesSet* s = connection ? _sets.value(connection->user()->id()) : nullptr;
    if (!s)
        return;
    dropStaleRequests(s);
    resumeFetches(s, connection);
}

void KNetworkCache::UserDisconnected()
{
    auto* contact = qobject_cast<KUserAccepted*>(sender());
    TRessourcesSet* s = contact ? _sets.value(contact->id()) : nullptr;
    if (!s)
        return;
    for (KUserConnection* computer : contact->connections()->connections())
        stopServing(s, computer);
}

void KNetworkCache::ConnectionDisconnected()
{
    auto* connection = qobject_cast<KUserConnection*>(sender());
    if (TRessourcesSet* s = connection ? _sets.value(connection->user()->id()) : nullptr)
        stopServing(s, connection);
}
