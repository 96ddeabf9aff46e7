/*
 * Takes a picture from the disk cache when the wanted version is stored there, and otherwise asks
 * the server and caches the answer. The start overloads record what is known and call request(),
 * which sets the delay and the parameters; run() then tries readCache() and falls back to
 * callServer() and readAnswer(). Results land in the same members that the start overloads write,
 * so they have to be read before the next start.
 */
#include "KCmdGetAvatar.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

#include "KMain.h"
#include "KUser.h"
#include "utils/saveFile.h"

namespace {
int textInt(const QDomElement& root, const QString& name)
{
    return root.firstChildElement(name).text().toInt();
}
} // namespace

KCmdGetAvatar::KCmdGetAvatar()
    : KServerCommand(true)
{
}

// The run writes this command's own members: it ends before they go.
KCmdGetAvatar::~KCmdGetAvatar()
{
    abort(false);
}

// Empty while the application has no data folder: then nothing is cached.
QString KCmdGetAvatar::cacheFolder()
{
    return App->dataPath.isEmpty() ? QString() : App->dataPath + QStringLiteral("/avatars");
}

QString KCmdGetAvatar::cacheFile(int id) const
{
    // The type keeps objects of different types with the same id apart: "USER" and 42 give
    // USER_42.xml. With an empty cacheFolder() the path would begin at the root, so run() and
    // readAnswer() check `cached` before using it.
    return cacheFolder() + QStringLiteral("/%1_%2.xml").arg(_type).arg(id);
}

void KCmdGetAvatar::start(KObject* object)
{
    _id = object->id();
    _type = KObject::typeString(object->type());
    _version = object->avatarVersion();
    auto* user = qobject_cast<KUser*>(object);
    _gender = user ? user->gender() : USERGENDER_UNKNOWN;
    request(QStringLiteral("id"), QString::number(_id));
}

void KCmdGetAvatar::start(int id, EObjectType type)
{
    _id = id;
    _type = KObject::typeString(type);
    // -1 marks the version as unknown, which makes run() skip the cache and ask the server.
    _version = -1;
    request(QStringLiteral("id"), QString::number(_id));
}

void KCmdGetAvatar::start(const QString& userName)
{
    _id = 0;
    _type = QStringLiteral("USER");
    _userName = userName;
    _version = -1;
    request(QStringLiteral("u"), userName);
}

void KCmdGetAvatar::request(const QString& key, const QString& value)
{
    // The back-off is waited out before the run takes one of the few places of background
    // commands: fetches that back off from a failing service keep nobody else waiting.
    setStartDelay(backOffMs(_failures));
    clear();
    addParameter(QStringLiteral("accept"), QStringLiteral("XML"));
    addParameter(QStringLiteral("type"), _type);
    addParameter(key, value);
    KServerCommand::start(QStringLiteral("GetAvatar"));
}

void KCmdGetAvatar::run()
{
    const bool cached = !cacheFolder().isEmpty() && QDir().mkpath(cacheFolder());
    if (_id > 0 && _version >= 0 && cached && readCache()) {
        setResult(SERVERERROR_OK);
        return;
    }
    if (!callServer()) {
        ++_failures;
        // The instance is reused, so what an earlier run left is cleared; otherwise an old picture
        // would pass for this run's result.
        _version = 0;
        _gender = USERGENDER_UNKNOWN;
        _format.clear();
        _data.clear();
        return;
    }
    readAnswer(cached);
}

qint64 KCmdGetAvatar::backOffMs(int failures)
{
    if (failures <= 0)
        return 0;
    // From 1,291 failures on, the cube no longer fits in 32 bits.
    constexpr qint64 LARGEST_CUBE_ROOT = 1290;
    // Widened before multiplying: 3 failures give 27,000 ms, but 1,290 give 2,146,689,000,000 ms,
    // far beyond 32 bits. The bound is tested first, so a huge count never reaches the product.
    const qint64 n = failures;
    return n > LARGEST_CUBE_ROOT ? MAX_BACKOFF_MS : n * n * n * 1000;
}

bool KCmdGetAvatar::readCache()
{
    QFile file(cacheFile(_id));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDomDocument document;
    document.setContent(&file);
    const QDomElement root = document.documentElement();
    const int storedId = textInt(root, QStringLiteral("id"));
    const int storedVersion = textInt(root, QStringLiteral("version"));
    // A stored 3 against a wanted 4 returns here before a member is changed, and run() goes on to
    // the server.
    if (storedVersion != _version)
        return false;
    _id = storedId;
    if (storedVersion != 0) {
        _format = root.firstChildElement(QStringLiteral("format")).text().toLatin1();
        _data = QByteArray::fromBase64(root.firstChildElement(QStringLiteral("data")).text().toLatin1());
    } else {
        // For version 0 no picture is decoded from the file; the default one for the gender noted
        // at the start takes its place.
        _data = KUser::defaultData(EUserGender(_gender));
        _format = "png";
    }
    return true;
}

void KCmdGetAvatar::readAnswer(bool cached)
{
    QDomDocument document = takeDocument();
    QDomElement root = document.documentElement();
    root.setTagName(QStringLiteral("avatar"));
    root.removeChild(root.firstChildElement(QStringLiteral("status")));
    const QDomElement nameElement = root.firstChildElement(QStringLiteral("name"));
    _userName = nameElement.text();
    root.removeChild(nameElement);
    const QDomElement genderElement = root.firstChildElement(QStringLiteral("gender"));
    const QString gender = genderElement.text();
    _gender = gender == QLatin1String("M") ? USERGENDER_MALE
        : gender == QLatin1String("F")     ? USERGENDER_FEMALE
                                           : USERGENDER_UNKNOWN;
    root.removeChild(genderElement);
    // Taken from the answer because a start by user name left the id at 0, and the cache file
    // below is named by it.
    _id = textInt(root, QStringLiteral("id"));
    _version = textInt(root, QStringLiteral("version"));
    if (_version != 0) {
        _format = root.firstChildElement(QStringLiteral("format")).text().toLatin1();
        _data = QByteArray::fromBase64(root.firstChildElement(QStringLiteral("data")).text().toLatin1());
    }
    if (_version >= 0 && cached) {
        QSaveFile file(cacheFile(_id));
        if (file.open(QIODevice::WriteOnly)) {
            QTextStream stream(&file);
            document.save(stream, 2);
            // Flushed before the status is tested, so that a failed write shows there. Without a
            // commit, QSaveFile leaves an existing cache file as it was.
            stream.flush();
            if (stream.status() == QTextStream::Ok)
                utils::commitWhole(file);
        }
    }
    if (_version == 0) {
        // Decoding was skipped for version 0, so a picture from an earlier run could still be held
        // here.
        _format.clear();
        _data.clear();
    }
}
