/*
 * Keeps the rating, tags, comments and picture given to a shared item, and stores them as numbered
 * XML files, with the pictures as numbered PNG files in a folder of their own. Saving writes the
 * item's path into its file; when the customs are read back, that path finds the node and the file
 * name supplies the number. Changes arrive as XML, where a missing field keeps its value, or in a
 * peer message, which carries no picture path. The file number counter and the star pictures are
 * static state shared between items.
 */
#include "KSharedCustom.h"

#include <QApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QXmlStreamWriter>

#include "KConnectionShareMe.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KSharePath.h"
#include "KSharedItem.h"
#include "KStyle.h"
#include "KUserMe.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "utils/saveFile.h"
#include "utils/xml.h"
#include "views/WLabelMovie.h"

namespace {
const QString DECLARATION = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
// At most nine digits, so the number always fits an int, and no leading zero: "7.png" matches,
// "0.png" and "07.png" do not. The \z refuses a trailing newline, which $ would let through.
const QString PICTURE_NAME = QStringLiteral("^[1-9][0-9]{0,8}\\.png\\z");
// A customs file holds a path and three short texts.
constexpr qint64 MAX_CUSTOMS_BYTES = 1 << 20;
constexpr int MAX_CUSTOMS_DEPTH = 8;

// Held by pointer because a QPixmap needs the running application: made on first use, deleted as
// it shuts down.
QList<QPixmap>* ratings = nullptr;
QList<QPixmap>* smallRatings = nullptr;

QString childText(const QDomElement& element, const QString& name, bool* present)
{
    // A missing element and an empty one both give an empty text; only the flag tells them apart.
    const QDomElement child = element.firstChildElement(name);
    *present = !child.isNull();
    return child.text();
}

// My own texts are longer only in a customs file that this program did not write: the
// customisation dialog refuses longer ones.
QString capped(const QString& text)
{
    return text.size() > KSharedCustom::MAX_TEXT ? text.left(KSharedCustom::MAX_TEXT) : text;
}

// The number of a picture or customs file name, 0 when it is none.
int fileNumber(const QString& fileName)
{
    bool ok = false;
    // "12.xml" gives 12 and "notes.xml" gives 0, which leaves a search for the highest number
    // unaffected.
    const int number = QFileInfo(fileName).completeBaseName().toInt(&ok);
    return ok ? number : 0;
}
} // namespace

int KSharedCustom::nextId = 1;

KSharedCustom::KSharedCustom(KSharedItem* item)
    : _item(item)
{
}

QString KSharedCustom::customsPath()
{
    return App->network->dataPath() + QStringLiteral("/sharedfolders/customs");
}

QString KSharedCustom::thumbnailsPath()
{
    return App->network->dataPath() + QStringLiteral("/sharedfolders/thumbnails");
}

QString KSharedCustom::cleanComments(const QString& text)
{
    if (!text.startsWith(QLatin1String("<p ")) && !text.startsWith(QLatin1String("<p>")))
        return text;
    // Drops one enclosing paragraph and keeps the markup inside it: "<p>a <b>x</b></p>" first
    // loses "<p>", then everything from the last "<", leaving "a <b>x</b>".
    QString inner = text.mid(text.indexOf(u'>') + 1);
    const qsizetype last = inner.lastIndexOf(u'<');
    if (last >= 0)
        inner.truncate(last);
    return inner;
}

void KSharedCustom::updateFromXml(const QString& text)
{
    // Takes a whole document, a lone custom element or just the bare fields, which are wrapped
    // here to give them the single root XML demands. A text that does not parse changes nothing.
    QString document = text;
    if (!document.contains(QLatin1String("<custom")))
        document = DECLARATION + QStringLiteral("<custom>") + document + QStringLiteral("</custom>");
    else if (!document.startsWith(QLatin1String("<?xml")))
        document.prepend(DECLARATION);
    QDomDocument parsed;
    if (parsed.setContent(document))
        updateFromXml(parsed.documentElement());
}

void KSharedCustom::updateFromXml(const QDomElement& custom)
{
    // Each field is touched only when its element is there, so a partial text can change the tags
    // alone, while an empty element clears its field.
    bool present = false;
    const QString id = childText(custom, QStringLiteral("id"), &present);
    if (present)
        _id = id.toInt();
    const QString rating = childText(custom, QStringLiteral("rating"), &present);
    // A text that is no number counts as 0, and one beyond the scale is pulled to its nearer end.
    if (present)
        _rating = qBound(0, rating.toInt(), MAX_RATING);
    const QString tags = childText(custom, QStringLiteral("tags"), &present);
    if (present)
        _tags = capped(tags.simplified().toLower());
    const QString comments = childText(custom, QStringLiteral("comments"), &present);
    if (present)
        _comments = capped(cleanComments(comments));
    const QString thumbnail = childText(custom, QStringLiteral("thumbnail"), &present);
    if (present) {
        // The text may come from a file on disk: only one of our own picture files is removed.
        if (thumbnail.isEmpty() && !_thumbnail.isEmpty() && isThumbnailFile(_thumbnail))
            QFile::remove(_thumbnail);
        _thumbnail = thumbnail;
    }
}

QString KSharedCustom::customText(const QString& rating, const QString& tags, const QString& comments,
                                  const QString& thumbnail)
{
    QString text;
    QXmlStreamWriter writer(&text);
    writer.writeStartElement(QStringLiteral("custom"));
    const std::pair<const char*, const QString*> fields[] = {
        {"rating", &rating}, {"tags", &tags}, {"comments", &comments}, {"thumbnail", &thumbnail}};
    for (const auto& [name, value] : fields) {
        // A null string means "leave this field alone" and is left out; an empty one is written,
        // and so clears the field when updateFromXml reads it.
        if (!value->isNull())
            writer.writeTextElement(QLatin1String(name), *value);
    }
    writer.writeEndElement();
    return text;
}

bool KSharedCustom::save()
{
    QDomDocument document;
    document.appendChild(document.createProcessingInstruction(QStringLiteral("xml"),
                                                              QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = document.createElement(QStringLiteral("custom"));
    document.appendChild(root);
    const auto add = [&](const char* name, const QString& value) {
        QDomElement element = document.createElement(QLatin1String(name));
        element.appendChild(document.createTextNode(value));
        root.appendChild(element);
    };
    // The path is the only link from the file back to its item; readCustomizations looks the node
    // up by it.
    add("path", _item->path());
    add("rating", QString::number(_rating));
    add("tags", _tags);
    add("comments", _comments);
    add("thumbnail", _thumbnail);

    if (!QDir().mkpath(customsPath()))
        return false;
    // Zero means no file yet. Once given, the number stays, so later saves overwrite the same file
    // instead of adding a second one for the same path.
    if (_id == 0)
        _id = nextId++;
    QSaveFile file(customsPath() + u'/' + QString::number(_id) + QStringLiteral(".xml"));
    return file.open(QIODevice::WriteOnly) && utils::writeWhole(file, document.toByteArray(2));
}

void KSharedCustom::readCustomizations()
{
    // Starts over and is pushed past the number of each file read: after 3.xml and 8.xml it stands
    // at 9.
    nextId = 1;
    struct Winner {
        QString file;
        QDateTime time;
    };
    QHash<QString, Winner> byPath;
    const QDir folder(customsPath());
    KUserMe* me = KUserMe::me();
    KConnectionShareMe* computer = me ? me->connectionShareMe() : nullptr;
    for (const QFileInfo& info : folder.entryInfoList({QStringLiteral("*.xml")}, QDir::Files, QDir::Unsorted)) {
        QDomDocument document;
        if (!utils::readSmallXmlFile(info.filePath(), document, MAX_CUSTOMS_BYTES, MAX_CUSTOMS_DEPTH))
            continue;
        QDomElement root = document.documentElement();
        // The number is not stored inside the file, so it is added from the file name, in the
        // element from which updateFromXml sets _id.
        QDomElement id = document.createElement(QStringLiteral("id"));
        id.appendChild(document.createTextNode(info.completeBaseName()));
        root.appendChild(id);
        nextId = qMax(nextId, fileNumber(info.fileName()) + 1);

        const QString path = root.firstChildElement(QStringLiteral("path")).text();
        const QDateTime time = info.lastModified();
        const auto known = byPath.constFind(path);
        // Of two files for one path the later modified wins and the other is deleted; with equal
        // times the one met first stays. As the listing is unsorted, the winner may come second,
        // and its values are then set over the earlier ones.
        if (known != byPath.cend()) {
            if (time <= known->time) {
                QFile::remove(info.filePath());
                continue;
            }
            QFile::remove(known->file);
        }
        byPath.insert(path, {info.filePath(), time});
        // Where the path leads to no node, the values are not applied, but the file stays on disk.
        if (KSharedItem* node = computer ? KSharePath(path, nullptr, computer).target() : nullptr)
            node->setCustom(document.toString(-1));
    }
}

void KSharedCustom::addToMsg(KCnxMsgOut& message) const
{
    // The order and types here are the wire format: updateFromMsg and skipMsg must read the same
    // three fields in step.
    message << qint32(_rating) << _tags << _comments;
}

bool KSharedCustom::updateFromMsg(KCnxMsgIn* message)
{
    qint32 rating = 0;
    QString tags;
    QString comments;
    *message >> rating >> tags >> comments;
    // Shortened before the comparison, so that the same overlong text received again counts as
    // unchanged.
    tags = capped(tags);
    comments = capped(cleanComments(comments));
    if (rating == _rating && tags == _tags && comments == _comments)
        return false;
    _rating = rating;
    _tags = tags;
    _comments = comments;
    return true;
}

void KSharedCustom::skipMsg(KCnxMsgIn* message)
{
    // Reads the fields only to move past them; otherwise whatever follows in the message would be
    // read from the wrong place.
    qint32 rating = 0;
    QString text;
    *message >> rating >> text >> text;
}

int KSharedCustom::ratingForEditing(const QList<KSharedItem*>& items)
{
    if (items.isEmpty())
        return 0;
    const KSharedCustom* first = items.constFirst()->custom();
    for (const KSharedItem* item : items) {
        // Ratings 3 and 3 give 3, while 3 and 4, or an item without customs, give 0. The loop
        // includes the first item, so first cannot be null after it.
        if (!item->custom() || !first || item->custom()->rating() != first->rating())
            return 0;
    }
    return first->rating();
}

QString KSharedCustom::sameText(const QList<KSharedItem*>& items, QString (KSharedCustom::*field)() const)
{
    if (items.isEmpty())
        return QString();
    const KSharedCustom* first = items.constFirst()->custom();
    for (const KSharedItem* item : items) {
        // Differing items give an empty text that is not null, unlike the null one for an empty
        // list; customText writes the former and skips the latter.
        if (!item->custom() || !first || (item->custom()->*field)() != (first->*field)())
            return QStringLiteral("");
    }
    return (first->*field)();
}

QString KSharedCustom::tagsForEditing(const QList<KSharedItem*>& items)
{
    return sameText(items, &KSharedCustom::tags);
}

QString KSharedCustom::commentsForEditing(const QList<KSharedItem*>& items)
{
    return sameText(items, &KSharedCustom::comments);
}

void KSharedCustom::initRatings()
{
    if (ratings && !ratings->isEmpty())
        return;
    if (!ratings) {
        ratings = new QList<QPixmap>;
        smallRatings = new QList<QPixmap>;
        // Registered only when the lists are created, so it runs once for them, while the
        // application is being destroyed.
        qAddPostRoutine(unInitRatings);
    }
    const auto scaled = [](const QPixmap& star) {
        // Four fifths of the size, rounded to whole pixels: a star 24 wide gives 96 / 5 = 19.2, so
        // 19.
        const int w = qRound(qRound(star.width() * 4.0) / 5.0);
        const int h = qRound(qRound(star.height() * 4.0) / 5.0);
        return star.scaled(w, h, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    };
    const QPixmap on = scaled(QPixmap(QStringLiteral(":/wrating/staron.png")));
    const QPixmap off = scaled(QPixmap(QStringLiteral(":/wrating/staroff.png")));
    const int w = on.width();
    const int h = on.height();
    for (int lit = 0; lit <= MAX_RATING; ++lit) {
        // Room for five stars and four gaps of 2 pixels: with w = 19 that is 103, and the last
        // star runs from 84 to 103. The 5 and the 8 must follow MAX_RATING if it changes. The
        // height is at least 1, so that missing star images still leave a pixmap that can be
        // painted on.
        QPixmap picture(5 * w + 8, qMax(h, 1));
        picture.fill(Qt::transparent);
        {
            // The inner block ends the painter before the picture is copied into the list and
            // scaled.
            QPainter painter(&picture);
            for (int k = 0; k < MAX_RATING; ++k)
                painter.drawPixmap(k * (w + 2), 0, k < lit ? on : off);
        }
        ratings->append(picture);
        const QSize box(qRound(qRound(picture.width() * 2.0) / 3.0), qRound(qRound(picture.height() * 2.0) / 3.0));
        smallRatings->append(picture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
}

void KSharedCustom::unInitRatings()
{
    delete ratings;
    delete smallRatings;
    // Back to null, so that initRatings would build new lists rather than use deleted ones.
    ratings = nullptr;
    smallRatings = nullptr;
}

QPixmap KSharedCustom::ratingPixmap(int rating)
{
    initRatings();
    // The list has one picture for each rating from 0 to MAX_RATING, so a value outside shows the
    // nearest end of the scale.
    return ratings->value(qBound(0, rating, MAX_RATING));
}

QPixmap KSharedCustom::smallRatingPixmap(int rating)
{
    initRatings();
    return smallRatings->value(qBound(0, rating, MAX_RATING));
}

QImage KSharedCustom::resizeImage(const QImage& picture, bool container)
{
    // Override cursors are stacked: a return added before the restore below would leave the wait
    // cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QImage result;
    if (container)
        result = WLabelMovie::transform(picture, QSize(MAX_PICTURE, MAX_PICTURE), THUMBNAILBORDER_NONE);
    else if (picture.width() <= MAX_PICTURE && picture.height() <= MAX_PICTURE)
        result = picture;
    else
        result = KStyle::scalableImage(picture).scaled(MAX_PICTURE, MAX_PICTURE, Qt::KeepAspectRatio,
                                                       Qt::SmoothTransformation);
    QApplication::restoreOverrideCursor();
    return result;
}

bool KSharedCustom::writePicture(const QImage& picture, bool container, const QString& path)
{
    if (picture.isNull())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The commit is reached only after the PNG was encoded in full; an uncommitted QSaveFile
    // discards its temporary file when it goes out of scope.
    return resizeImage(picture, container).save(&file, "PNG") && utils::commitWhole(file);
}

QString KSharedCustom::createThumbnailFile(const QImage& picture, bool container)
{
    const QString folder = thumbnailsPath();
    if (!QDir().mkpath(folder))
        return QString();
    int highest = 0;
    // One above the highest number, without filling gaps: 2.png and 7.png lead to 8.png, and an
    // empty folder to 1.png.
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files))
        highest = qMax(highest, fileNumber(name));
    const QString path = QFileInfo(folder + u'/' + QString::number(highest + 1) + QStringLiteral(".png"))
                             .absoluteFilePath();
    return writePicture(picture, container, path) ? path : QString();
}

// The picture is written beside the old one and replaces it only once complete, so a failure
// keeps the old picture.
QString KSharedCustom::replaceThumbnailFile(const QImage& picture)
{
    const bool container = _item->isContainer();
    // A picture from elsewhere on the disk is never overwritten; it gets a new numbered file
    // instead. _thumbnail itself is not changed here: the caller receives the path, or an empty
    // text on failure.
    if (_thumbnail.isEmpty() || !isThumbnailFile(_thumbnail))
        return createThumbnailFile(picture, container);
    QDir().mkpath(thumbnailsPath());
    return writePicture(picture, container, _thumbnail) ? _thumbnail : QString();
}

QString KSharedCustom::pictureNotStoredText()
{
    return tr("The new picture could not be written to the disk (it may be full), so the picture stays as it was.");
}

bool KSharedCustom::isThumbnailFile(const QString& path)
{
    static const QRegularExpression numbered(PICTURE_NAME);
    const QFileInfo info(path);
    if (!numbered.match(info.fileName()).hasMatch())
        return false;
    // Canonical paths make two spellings of the same folder equal. They are empty for a folder
    // that does not exist, hence the test for empty, without which two missing folders would
    // match. The picture itself need not exist, but a symbolic link is refused, as it may stand
    // for a file elsewhere.
    const QString folder = QFileInfo(thumbnailsPath()).canonicalFilePath();
    const QString parent = info.absoluteDir().canonicalPath();
    return !folder.isEmpty() && parent == folder && !info.isSymLink();
}
