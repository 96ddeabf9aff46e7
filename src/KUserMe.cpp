#include "KUserMe.h"

#include <QDomElement>

#include "KMain.h"
#include "KNetwork.h"
#include "KUserList.h"

KUserMe::KUserMe(KNetwork* network, int id)
    : KUserAccepted(network, true, id)
{
    setAvatarEditable(true);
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
}
