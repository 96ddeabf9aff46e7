/*
 * Obtains the preview picture of a shared item or a local file and passes it on to contacts who
 * ask for it. If the path has a connection, request() asks that computer and
 * updateFromMsgFromUser() decodes the answer. Otherwise the constructor only settles which file to
 * use; startCreate() has it read and reduced on a pool thread, and createFinished() takes the
 * result over. Connections that ask meanwhile wait in _requesters until send() answers them.
 * _state ties these steps together, and stateChanged announces each change of it.
 */
#include "KThumbnail.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include "KMain.h"
#include "KNetwork.h"
#include "KSharedCustom.h"
#include "KSharedItem.h"
#include "KStyle.h"
#include "KThumbnails.h"
#include "KUserAccepted.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"
#include "utils/localFiles.h"
#include "views/WLabelMovie.h"

namespace {
const QByteArray PNG = QByteArrayLiteral("png");

// Never enlarges, and passes a null picture through unchanged. A larger one keeps its proportions:
// twice as wide as high, it ends SIZE wide and half of SIZE high.
QImage fitted(const QImage& picture)
{
    if (picture.width() <= KThumbnail::SIZE && picture.height() <= KThumbnail::SIZE)
        return picture;
    return KStyle::scalableImage(picture).scaled(KThumbnail::SIZE, KThumbnail::SIZE, Qt::KeepAspectRatio,
                                                 Qt::SmoothTransformation);
}
} // namespace

KThumbnail::KThumbnail(ETHUMBNAILBORDER border, const KSharePath& path, const QString& password)
    : _path(path)
    , _key(path.toLocalPath())
    , _password(password)
    , _border(border)
{
    KUserAccepted* user = path.user();
    if (user && path.connexion()) {
        connect(user, &KUserAccepted::connected, this, &KThumbnail::request);
        request();
    } else {
        // With no suitable item, _localFile stays empty and create() reads nothing.
        _state = STATE_CREATING;
        const KSharedItem* node = user ? path.target() : nullptr;
        if (node && (node->isFile() || node->isContainer())) {
            // The picture must really lie where it seems to: a custom picture among the account's
            // pictures, the file or "folder.jpg" inside the shared folder, not behind a link
            // that leads out of it.
            const KSharedCustom* custom = node->custom();
            // A custom picture wins over the item's own. Without one, a container at /music/jazz
            // uses /music/jazz/folder.jpg, and a file is its own picture.
            if (custom && !custom->thumbnail().isEmpty()) {
                _localFile = custom->thumbnail();
                _localRoot = KSharedCustom::thumbnailsPath();
            } else {
                _localFile = node->localPath() + (node->isContainer() ? QStringLiteral("/folder.jpg") : QString());
                _localRoot = node->sourceFolder();
            }
        }
    }
    // Comes last, so the store receives a thumbnail whose key and file are already set.
    registerInStore();
}

KThumbnail::KThumbnail(ETHUMBNAILBORDER border, const QString& key, const QString& password)
    : _state(STATE_CREATING)
    , _key(key)
    , _localFile(key.startsWith(u'*') ? key.mid(1) : key)
    , _password(password)
    , _border(border)
{
    registerInStore();
}

// A running creation is waited for: it writes into this object.
KThumbnail::~KThumbnail()
{
    emit aboutToBeDeleted(this);
    // Disconnected first, so that the end of the creation cannot call createFinished() on an
    // object being destroyed. cancel() does not interrupt a function that is already running,
    // hence the wait.
    _watcher.disconnect(this);
    _watcher.cancel();
    _watcher.waitForFinished();
}

void KThumbnail::registerInStore()
{
    if (KThumbnails* store = App && App->network ? App->network->thumbnails() : nullptr)
        store->addThumbnail(this);
}

void KThumbnail::setState(int state)
{
    if (state == _state)
        return;
    _state = state;
    emit stateChanged();
}

// Called by the constructor and again whenever the contact connects, so a request dropped while
// offline is made up for later. A picture received earlier stays in _image until the new answer
// arrives.
void KThumbnail::request()
{
    KUserConnection* computer = _path.connexion();
    if (!computer || !computer->isConnected())
        return;
    setState(STATE_REQUESTED);
    computer->sendMessage(THUMBNAILSMSG_REQUESTTHUMBNAIL, _path, _password);
}

void KThumbnail::startCreate()
{
    // Connected before the future is set, so that a creation that ends quickly is not missed.
    connect(&_watcher, &QFutureWatcher<Made>::finished, this, &KThumbnail::createFinished, Qt::UniqueConnection);
    _watcher.setFuture(QtConcurrent::run(&KThumbnail::create, _localFile, _localRoot, _border));
}

// By content first; a format without a signature is known by the file's suffix.
QImage KThumbnail::readImageFromFile(const QString& path)
{
    QFile file;
    if (!utils::openRegularFile(file, path))
        return QImage();
    QImage picture = QImageReader(&file).read();
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    // The first attempt has moved the read position, so the file is rewound before the decoder
    // named by the suffix tries. The suffix is lower-cased to match Qt's list of formats.
    if (picture.isNull() && !suffix.isEmpty() && QImageReader::supportedImageFormats().contains(suffix)
        && file.seek(0))
        picture = QImageReader(&file, suffix).read();
    return picture;
}

// Runs on a pool thread, touching nothing of the thumbnail: the result is taken on the main thread.
KThumbnail::Made KThumbnail::create(const QString& file, const QString& root, ETHUMBNAILBORDER border)
{
    QThread* thread = QThread::currentThread();
    // Pool threads are reused for other work, so the lowered priority must be put back at the end.
    const QThread::Priority priority = thread->priority();
    thread->setPriority(QThread::LowestPriority);
    Made made;
    const bool readable = !file.isEmpty() && (root.isEmpty() || utils::staysInside(file, root));
    const QImage picture = readable ? readImageFromFile(file) : QImage();
    if (!picture.isNull()) {
        // The size of the original, not of the reduced picture; send() passes it on to contacts.
        made.size = picture.size();
        made.date = QFileInfo(file).lastModified().toUTC();
        // Small pictures are kept as they are, whatever the border. One pixel over SIZE on either
        // side is enough to count as large.
        const bool large = picture.width() > SIZE || picture.height() > SIZE;
        made.image = !large ? picture
            : border == THUMBNAILBORDER_FRAMED ? fitted(picture)
                                               : WLabelMovie::transform(picture, SIZE, SIZE, border);
        QBuffer buffer(&made.bytes);
        buffer.open(QIODevice::WriteOnly);
        // The bytes that send() will transmit are encoded here, off the main thread. A picture
        // whose PNG exceeds MAX_BYTES counts as failed and ends as STATE_UNAVAILABLE.
        made.ok = made.image.save(&buffer, "PNG") && made.bytes.size() <= MAX_BYTES;
    }
    // setPriority() does not accept InheritPriority, which priority() may have returned, so the
    // normal priority stands in for it.
    thread->setPriority(priority == QThread::InheritPriority ? QThread::NormalPriority : priority);
    return made;
}

void KThumbnail::createFinished()
{
    disconnect(&_watcher, &QFutureWatcher<Made>::finished, this, &KThumbnail::createFinished);
    // Sent before the result is taken over, so receivers still see the old state and image. A
    // cancelled creation stops after this, as it has no result to read.
    emit thumbnailCreated(this);
    if (_watcher.isCanceled())
        return;
    const Made made = _watcher.result();
    if (made.ok) {
        _image = made.image;
        _size = made.size;
        _date = made.date;
        _bytes = made.bytes;
        _format = PNG;
    }
    // The state must be set before send(), which picks the picture or the error by it.
    setState(made.ok ? STATE_READY : STATE_UNAVAILABLE);
    send();
}

void KThumbnail::send()
{
    // The list is emptied before answering, so each waiting connection is answered once and one
    // added meanwhile goes into a fresh list.
    const QList<QPointer<KUserConnection>> waiting = std::exchange(_requesters, {});
    for (const QPointer<KUserConnection>& computer : waiting) {
        if (!computer)
            continue;
        disconnect(computer->user(), &KUser::userAboutToBeDeleted, this, &KThumbnail::removeUser);
        if (!computer->isConnected())
            continue;
        KCnxMsgOut* answer = computer->newOut();
        // The fields from width to date stand in the order in which updateFromMsgFromUser() reads
        // them; change both together.
        if (_state == STATE_READY) {
            *answer << THUMBNAILSMSG_THUMBNAIL << _path << qint32(1) << qint32(_size.width())
                    << qint32(_size.height()) << _bytes << _format << _date;
            // A long path with a large picture would not fit in one frame: the contact is told
            // the picture is unavailable instead.
            if (!answer->isOversize()) {
                computer->sendMsg(answer, false);
                continue;
            }
            // This message was not handed to sendMsg(), so it is freed here, and the error starts
            // in a new one without the fields already written.
            delete answer;
            answer = computer->newOut();
        }
        *answer << THUMBNAILSMSG_ERROR << _path << quint32(1);
        computer->sendMsg(answer, false);
    }
}

// A connection already waiting is not added twice. During a creation the answer waits for
// createFinished(); in any other state it goes out at once, as an error unless the state is
// STATE_READY.
void KThumbnail::addConnection(KUserConnection* connection)
{
    for (const QPointer<KUserConnection>& waiting : std::as_const(_requesters)) {
        if (waiting == connection)
            return;
    }
    connect(connection->user(), &KUser::userAboutToBeDeleted, this, &KThumbnail::removeUser, Qt::UniqueConnection);
    _requesters.append(connection);
    if (_state != STATE_CREATING)
        send();
}

// Drops all waiting connections of this user, compared by id, along with those already destroyed.
void KThumbnail::removeUser(KUser* user)
{
    disconnect(user, &KUser::userAboutToBeDeleted, this, &KThumbnail::removeUser);
    _requesters.removeIf([user](const QPointer<KUserConnection>& computer) {
        return !computer || computer->user()->id() == user->id();
    });
}

// Only a PNG of a bounded declared size is decoded: the bytes come from another computer.
void KThumbnail::updateFromMsgFromUser(KCnxMsgIn* message, KUserConnection*)
{
    qint32 width = 0;
    qint32 height = 0;
    *message >> width >> height >> _bytes >> _format >> _date;
    _size = QSize(width, height);
    QBuffer buffer(&_bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, PNG);
    // The size is read from the image data itself, not from the width and height in the message,
    // and before any pixels are decoded.
    const QSize declared = reader.size();
    const bool bounded = declared.isValid() && declared.width() <= MAX_RECEIVED_SIZE
        && declared.height() <= MAX_RECEIVED_SIZE;
    // A picture that is too large or unreadable leaves a null image while the state still becomes
    // STATE_READY, so users of the image must allow for null.
    _image = bounded ? fitted(reader.read()) : QImage();
    setState(STATE_READY);
}
