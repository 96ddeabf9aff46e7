/*
 * Builds the sign-in request from the user name and what the settings hold. The connection id is
 * found first, since the device name is stored under it. A user without an id gets a new one,
 * which is kept for later sign-ins.
 */
#include "KCmdOpenNetwork.h"

#include <QRegularExpression>

#include "KMain.h"

namespace {
QString connectionIdKey(const QString& userName)
{
    // Lower case makes "Anna" and "anna" share the key "anna_connectionId", and so one id.
    return userName.toLower() + QStringLiteral("_connectionId");
}

QString deviceNameKey(ulid::ULID connectionId)
{
    return proto::marshallULID(connectionId) + QStringLiteral("_deviceName");
}

bool isAcceptableDeviceName(const QString& name)
{
    // The end is \z because $ would also accept a line feed after the name.
    static const QRegularExpression allowed(QStringLiteral(R"(^[A-Z0-9\.\-\*\_ ]+\z)"),
        QRegularExpression::CaseInsensitiveOption);
    // From 4 to 25 characters: "PC 1" passes, "PC1" does not.
    return name.size() >= 4 && name.size() <= 25 && allowed.match(name).hasMatch();
}
} // namespace

KCmdOpenNetwork::KCmdOpenNetwork() = default;

void KCmdOpenNetwork::startCmd(const QString& userName, int port)
{
    _port = port;
    const ulid::ULID connectionId = getConnectionId(userName);
    const QString deviceName = getDeviceName(connectionId);
    addParameter(QStringLiteral("u"), userName);
    addParameter(QStringLiteral("connectionId"), proto::marshallULID(connectionId));
    if (!deviceName.isEmpty())
        addParameter(QStringLiteral("deviceName"), deviceName);
    setReferer(userName.toLower().toLatin1());
    start(QStringLiteral("OpenNetwork"));
}

ulid::ULID KCmdOpenNetwork::getConnectionId(const QString& userName)
{
    utils::SettingsStore* settings = App->GetSettings();
    const QString key = connectionIdKey(userName);
    ulid::ULID id = proto::unmarshallULID(settings->value(key).toString());
    // Zero stands for no usable id.
    if (id == 0) {
        id = proto::createULID();
        settings->setValue(key, proto::marshallULID(id));
        // Written out at once, so that a crash does not cost the user this id.
        settings->sync();
    }
    return id;
}

QString KCmdOpenNetwork::getDeviceName(ulid::ULID connectionId)
{
    const QSettings* settings = App->GetSettings();
    const QString key = deviceNameKey(connectionId);
    if (!settings->contains(key))
        return QString();
    const QString name = settings->value(key).toString();
    // Checked on reading because setDeviceName stores a name as given; one that fails counts as
    // none.
    return isAcceptableDeviceName(name) ? name : QString();
}

void KCmdOpenNetwork::setDeviceName(ulid::ULID connectionId, const QString& name)
{
    utils::SettingsStore* settings = App->GetSettings();
    settings->setValue(deviceNameKey(connectionId), name);
    settings->sync();
}
