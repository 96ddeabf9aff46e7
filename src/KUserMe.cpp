#include "KUserMe.h"

#include <QDomElement>
#include <QSettings>

#include "KMain.h"
#include "KNetwork.h"
#include "KUserAddress.h"
#include "KUserList.h"
#include "config.h"
#include "utils/assert_log.h"
#include "utils/log.h"

KUserMe::KUserMe(KNetwork* network, int id)
    : KUserAccepted(network, true, id)
    , _address(new KUserAddress(0))
{
    setAvatarEditable(true);
    KUserAddress::setOwnAddress(_address);
}

KUserMe::~KUserMe()
{
    KUserAddress::setOwnAddress(nullptr);
    delete _address;
}

KUserMe* KUserMe::createMe(KNetwork* network, int id)
{
    return new KUserMe(network, id);
}

KUserMe* KUserMe::me()
{
    if (!App || !App->network || !App->network->users())
        return nullptr;
    return App->network->users()->me();
}

void KUserMe::updateFromXml(const QDomElement& record, bool attributeLayout)
{
    if (record.attribute(QStringLiteral("right")) == QLatin1String("admin"))
        _admin = true;
    KUserAccepted::updateFromXml(record, attributeLayout);

    // The record must describe this installation: the connection id the sign-in sent.
    const QString stored
        = App->GetSettings()->value(name().toLower() + QStringLiteral("_connectionId")).toString();
    const QDomElement addressElement = record.firstChildElement(QStringLiteral("address"));
    const QString recordId = addressElement.attribute(QStringLiteral("connectionId"));
    if (recordId != stored) {
        qCDebug(utils::log::user).noquote() << "current address not found " << recordId << "!=" << stored;
        ASSERT_LOG(false);
        abortSession();
        return;
    }
    readOwnAddress(addressElement, attributeLayout);
}

// The address of this computer is set by the first record and never changes during a session:
// a record with another address ends the session.
void KUserMe::readOwnAddress(const QDomElement& addressElement, bool attributeLayout)
{
    KUserAddress fresh(proto::unmarshallVersion(config::VERSION));
    fresh.setFromXml(addressElement, attributeLayout);
    _connectionId = proto::unmarshallULID(addressElement.attribute(QStringLiteral("connectionId")));
    _deviceName = addressElement.attribute(QStringLiteral("deviceName"));
    if (fresh.isNull() && _address->isNull()) {
        qCDebug(utils::log::user).noquote() << "current address not found " << proto::marshallULID(_connectionId);
        ASSERT_LOG(false);
        abortSession();
    } else if (_address->isEqual(fresh)) {
        return;
    } else if (_address->isNull()) {
        _address->set(fresh);
    } else {
        abortSession();
    }
}

// Queued, so that the session is torn down only once this record has been read.
void KUserMe::abortSession() const
{
    QMetaObject::invokeMethod(network(), "abort", Qt::QueuedConnection);
}
