/*
 * Uploads one picture in two stages. The startCmd overloads note the source and send() starts the
 * command; then run() has prepare() decode the picture, draw the thumbnail and add both to the
 * form before the server is called. Of _fileName and _imageData one is emptied at each start,
 * which tells prepare() where to read. changeDone() passes the new version to the object.
 */
#include "KCmdPutAvatar.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>

#include "KMain.h"
#include "KObject.h"
#include "KStyle.h"
#include "utils/resources.h"

KCmdPutAvatar::KCmdPutAvatar()
    : KServerCommand(false)
{
    connect(this, &KServerCommand::done, this, &KCmdPutAvatar::changeDone);
}

KCmdPutAvatar::~KCmdPutAvatar()
{
    // Comes before the members go, since run() works with them on another thread.
    abort(false);
}

void KCmdPutAvatar::startCmd(KObject* object, const QString& fileName)
{
    if (object == nullptr)
        return;
    _fileName = fileName;
    _imageData.clear();
    send(object);
}

void KCmdPutAvatar::startCmd(KObject* object, const QByteArray& bytes)
{
    if (object == nullptr)
        return;
    // A name left from an earlier start would win over the bytes in prepare().
    _fileName.clear();
    _imageData = bytes;
    send(object);
}

void KCmdPutAvatar::send(KObject* object)
{
    _object = object;
    _background = App->colors.palette.color(QPalette::Base);
    clear();
    addParameter(QStringLiteral("id"), QString::number(object->id()));
    addParameter(QStringLiteral("type"), KObject::typeString(object->type()));
    start(QStringLiteral("PutAvatar"));
}

QImage KCmdPutAvatar::scaledToThumbnail(const QImage& image)
{
    // Expanding makes the smaller side 81 and lets the other run over: 400 x 200 becomes 162 x 81.
    return KStyle::scalableImage(image).scaled(THUMBNAIL_SIZE, THUMBNAIL_SIZE, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
}

QImage KCmdPutAvatar::thumbnail(const QImage& image, const QColor& background)
{
    const QImage scaled = scaledToThumbnail(image);
    QImage result(THUMBNAIL_SIZE, THUMBNAIL_SIZE, QImage::Format_ARGB32);
    // Transparent parts of the picture show this colour in the thumbnail.
    result.fill(background);
    QPainter painter(&result);
    // The longer side is shifted left by half its excess: for a width of 162, x is -(81 / 2) =
    // -40, so 40 columns are cut on the left and 41 on the right.
    const int x = scaled.width() > scaled.height() ? -((scaled.width() - THUMBNAIL_SIZE) / 2) : 0;
    const int y = scaled.height() > scaled.width() ? -((scaled.height() - THUMBNAIL_SIZE) / 2) : 0;
    painter.drawImage(x, y, scaled);
    return result;
}

void KCmdPutAvatar::run()
{
    // Without an exchange the status stays INITIALIZED: the owner sees a failure.
    if (prepare())
        callServer();
}

bool KCmdPutAvatar::prepare()
{
    QByteArray source = _imageData;
    if (!_fileName.isEmpty()) {
        QFile file(_fileName);
        source = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    if (source.isEmpty())
        return false;
    QBuffer buffer(&source);
    QImageReader reader(&buffer);
    QByteArray format = reader.format();
    if (format.isEmpty())
        return false;
    // The count is 0 for formats without animation. An animation is never re-encoded, as a PNG
    // would keep just its first frame.
    const bool still = reader.imageCount() <= 1;
    const QImage image = reader.read();
    if (image.isNull())
        return false;
    const QByteArray thumbnailBytes = utils::pngBytes(thumbnail(image, _background));
    if (thumbnailBytes.isEmpty())
        return false;
    if (still && source.size() >= MAX_BYTES) {
        source = utils::pngBytes(scaledToThumbnail(image));
        // The format must follow the bytes, which are PNG from here on.
        format = "png";
        if (source.isEmpty())
            return false;
    }
    // Stops an animation over the limit as well as a still picture whose scaled PNG is too large.
    // An animation of exactly 81920 bytes passes, while a still one of that size has been scaled.
    if (source.size() > MAX_BYTES)
        return false;
    // Added after the last check, so a refused picture leaves no half-filled form.
    addParameter(QStringLiteral("format"), QString::fromLatin1(format));
    addParameterBase64(QStringLiteral("data"), source);
    addParameterBase64(QStringLiteral("thumbnail"), thumbnailBytes);
    return true;
}

void KCmdPutAvatar::changeDone()
{
    // The pointer is null when the object was deleted during the upload.
    if (!_object || error() != SERVERERROR_OK)
        return;
    bool ok = false;
    // An answer without the attribute counts as version 1, one that is no number as 0.
    const int version = document().documentElement().attribute(QStringLiteral("avVersion"), QStringLiteral("1")).toInt(&ok);
    _object->setAvatarVersion(ok ? version : 0);
}
