#pragma once
// "GetAvatar": downloads the avatar of a service object, or of a user named by user name, and
// keeps every downloaded avatar in an on-disk cache (one XML file per object), so a picture whose
// version has not changed is read from disk. A background command, reused by its owner; every
// failed exchange makes the next run of the same instance wait longer before it starts.
#include <QByteArray>
#include <QString>
#include <limits>

#include "KObject.h"
#include "KServerCommand.h"

class KCmdGetAvatar : public KServerCommand {
    Q_OBJECT
public:
    KCmdGetAvatar();
    ~KCmdGetAvatar() override;

    void start(KObject* object);
    void start(int id, EObjectType type);
    void start(const QString& userName) override;

    int id() const { return _id; }
    QString type() const { return _type; }
    QString userName() const { return _userName; }
    int version() const { return _version; }
    QByteArray format() const { return _format; }
    QByteArray data() const { return _data; }
    int gender() const { return _gender; }

    static QString cacheFolder();
    // The wait before a run after that many failed exchanges: the cube of the count in seconds,
    // held to the largest count of seconds that 32 bits give where the cube would pass it.
    static qint64 backOffMs(int failures);
    static constexpr qint64 MAX_BACKOFF_MS = qint64(std::numeric_limits<qint32>::max()) * 1000;
    int failures() const { return _failures; }

protected:
    void run() override;

private:
    void request(const QString& key, const QString& value);
    bool readCache();
    void readAnswer(bool cached);
    QString cacheFile(int id) const;

    int _id = 0;
    QString _type = QStringLiteral("USER");
    QString _userName;
    int _version = -1;
    QByteArray _format;
    QByteArray _data;
    int _gender = -1;
    int _failures = 0;
};
