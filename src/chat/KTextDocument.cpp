/*
 * Serves the pictures of a chat text and keeps a map from picture name to character positions.
 * Edits pass through onContentsChange, which shifts or drops the stored positions and has
 * parseSegment scan the inserted text. The layout asks loadResource for a picture; an animated one
 * starts a movie there, and its frames, like changes in the cache, end in updateImage, which
 * redraws the recorded positions. _movies and _movieNames mirror each other and must change
 * together.
 */
#include "chat/KTextDocument.h"

#include <QBuffer>
#include <QMovie>
#include <QPixmap>
#include <QTextBlock>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

#include "KMain.h"
#include "KNetwork.h"
#include "chat/KChatHtmlFilter.h"
#include "chat/KChatShortcuts.h"
#include "chat/KNetworkCache.h"
#include "chat/KNetworkChat.h"
#include "utils/assert_log.h"

namespace {
// The picture name a resource request stands for: the layout asks for built-in pictures with
// the "qrc" scheme.
QString pictureName(const QUrl& url)
{
    // The url qrc:/pics/a.png becomes :/pics/a.png, the form Qt opens as a built-in resource;
    // other urls are kept whole as cache names.
    return url.scheme() == QLatin1String("qrc") ? u':' + url.path() : url.toString();
}
} // namespace

KTextDocument::KTextDocument(bool shortcutDetection, QObject* parent)
    : QTextDocument(parent)
    , _shortcutDetection(shortcutDetection)
    , _cache(App && App->network ? App->network->networkCache() : nullptr)
{
    // A document announces its changes only once it has a layout.
    documentLayout();
    connect(this, &QTextDocument::contentsChange, this, &KTextDocument::onContentsChange);
    if (_cache)
        connect(_cache, &KNetworkCache::ressourceModified, this, &KTextDocument::onRessourceModified);
}

KTextDocument::~KTextDocument()
{
    clear();
}

void KTextDocument::clear()
{
    deleteMovies();
    _imagePositions.clear();
    QTextDocument::clear();
}

void KTextDocument::deleteMovie(const QString& name)
{
    QMovie* movie = _movies.take(name);
    if (!movie)
        return;
    _movieNames.remove(movie);
    delete movie;
}

void KTextDocument::deleteMovies()
{
    qDeleteAll(_movies);
    _movies.clear();
    _movieNames.clear();
}

QPixmap KTextDocument::placeholder() const
{
    QPixmap pixel(1, 1);
    pixel.fill(App ? App->colors.txtGray() : QColor(0xB2, 0xB2, 0xB2));
    return pixel;
}

QVariant KTextDocument::loadResource(int type, const QUrl& name)
{
    // Style sheets and other resources named by a text are never loaded.
    if (type != QTextDocument::ImageResource)
        return QVariant();
    const QString text = pictureName(name);
    // A playing movie answers before the cache is asked, so a redraw shows its current frame and
    // does not start a second movie.
    if (const QMovie* movie = _movies.value(text))
        return movie->currentPixmap();
    if (KChatShortcuts::isBuiltInUrl(text) && KChatHtmlFilter::isAllowedPicture(text))
        return QImage(text);
    QPixmap picture;
    if (_cache && KNetworkCache::isValidRessourceName(text)) {
        const QByteArray bytes = _cache->ressourceData(text);
        if (!bytes.isEmpty() && KNetworkCache::isImageAnimated(text)) {
            auto* movie = new QMovie(this);
            // The buffer belongs to the movie, which reads its frames from it while playing, and
            // is deleted with it.
            auto* buffer = new QBuffer(movie);
            buffer->setData(bytes);
            buffer->open(QIODevice::ReadOnly);
            movie->setDevice(buffer);
            movie->start();
            // Connected after start(), so the first frame, fetched just below, triggers no redraw
            // from inside the request for the picture.
            connect(movie, &QMovie::frameChanged, this, &KTextDocument::updateMovie);
            picture = movie->currentPixmap();
            _movies.insert(text, movie);
            _movieNames.insert(movie, text);
        } else if (!bytes.isEmpty()) {
            picture.loadFromData(bytes);
        }
    }
    return picture.isNull() ? placeholder() : picture;
}

void KTextDocument::onContentsChange(int from, int removed, int added)
{
    // markContentsDirty is announced as a change too; handled here, it would drop the position
    // being redrawn and could delete its movie.
    if (_updatingImages)
        return;
    // With from 5 and removed 3, a picture at 4 stays, those at 5 to 7 are gone and one at 8 moves
    // to 5.
    if (removed > 0) {
        QMultiMap<QString, int> kept;
        QStringList gone;
        for (auto it = _imagePositions.cbegin(); it != _imagePositions.cend(); ++it) {
            const int position = it.value();
            if (position < from)
                kept.insert(it.key(), position);
            else if (position - removed >= from)
                kept.insert(it.key(), position - removed);
            else if (!gone.contains(it.key()))
                gone.append(it.key());
        }
        _imagePositions = kept;
        for (const QString& name : std::as_const(gone)) {
            if (!_imagePositions.contains(name))
                deleteMovie(name);
        }
    }
    if (added > 0) {
        // Positions shift before the new text is scanned; the other way round, the pictures just
        // found would be shifted as well.
        for (auto it = _imagePositions.begin(); it != _imagePositions.end(); ++it) {
            if (it.value() >= from)
                it.value() += added;
        }
        parseSegment(from, added);
        // Put off until the current change has been dealt with, since the pass may edit the text.
        if (_shortcutDetection && !_detectingShortcuts)
            QMetaObject::invokeMethod(this, [this, from, added] { detectShortcuts(from, added); }, Qt::QueuedConnection);
    }
    if (isEmpty()) {
        deleteMovies();
        _imagePositions.clear();
    }
}

void KTextDocument::parseSegment(int from, int len)
{
    ASSERT_LOG(len > 0);
    const int end = from + len;
    for (QTextBlock block = findBlock(from); block.isValid() && block.length() > 0; block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || fragment.length() == 0)
                continue;
            if (fragment.position() >= end)
                break;
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isImageFormat())
                continue;
            const QString name = format.toImageFormat().name();
            const int last = qMin(fragment.position() + fragment.length(), end);
            // Neighbouring pictures of one format share a fragment, one character each. A fragment
            // at 10 of length 3 and a segment from 11 of length 5 record 11 and 12.
            for (int position = qMax(fragment.position(), from); position < last; ++position) {
                if (!_imagePositions.contains(name, position))
                    _imagePositions.insert(name, position);
            }
        }
        if (block.position() + block.length() >= end)
            break;
    }
}

void KTextDocument::updateImage(const QString& name)
{
    const QList<int> positions = _imagePositions.values(name);
    if (positions.isEmpty())
        return;
    _updatingImages = true;
    for (int position : positions)
        markContentsDirty(position, 1);
    _updatingImages = false;
}

void KTextDocument::updateMovie()
{
    auto* movie = qobject_cast<QMovie*>(sender());
    const QString name = _movieNames.value(movie);
    if (!name.isEmpty())
        updateImage(name);
}

void KTextDocument::onRessourceModified(const QString& name)
{
    // The old movie goes first, or loadResource would answer with its frame and ignore the new
    // bytes.
    deleteMovie(name);
    loadResource(QTextDocument::ImageResource, QUrl(name));
    updateImage(name);
}

void KTextDocument::detectShortcuts(int from, int added)
{
    if (_detectingShortcuts)
        return;
    const KNetworkChat* hub = App && App->network ? App->network->networkChat() : nullptr;
    const KChatShortcuts* shortcuts = hub ? hub->shortcuts() : nullptr;
    if (!shortcuts)
        return;
    // Replacements made by this pass come back through onContentsChange, where the flag stops them
    // from queueing another pass.
    _detectingShortcuts = true;
    shortcuts->processDocument(this, from, added);
    _detectingShortcuts = false;
}
