#include "KUserAccepted.h"

#include <QDomElement>
#include <QDomNodeList>

#include "utils/xml.h"

KUserAccepted::KUserAccepted(KNetwork* network, bool isMe, int id)
    : KUser(network, isMe ? USERTYPE_ME : USERTYPE_ACCEPTED, id)
{
}

bool KUserAccepted::canRename() const
{
    return true;
}

QString KUserAccepted::descriptionText() const
{
    return _statusText;
}

void KUserAccepted::updateFromXml(const QDomElement& record, bool attributeLayout)
{
    KUser::updateFromXml(record, attributeLayout);
    if (const auto text = utils::xmlField(record, QStringLiteral("statustext"), attributeLayout))
        setStatusText(*text);
    _tags.clear();
    const QDomNodeList tagElements = record.elementsByTagName(QStringLiteral("tag"));
    for (int i = 0; i < tagElements.size(); ++i)
        _tags.append(tagElements.at(i).firstChild().nodeValue());
}

void KUserAccepted::setStatus(EUserStatus status)
{
    if (status == _status)
        return;
    _status = status;
    emit modified();
}

void KUserAccepted::setStatusText(const QString& text)
{
    if (text == _statusText)
        return;
    _statusText = text;
    emit modified();
    emit statusTextModified(text);
}

QString KUserAccepted::statusString(EUserStatus status)
{
    switch (status) {
    case USERSTATUS_AVAILABLE:
        return tr("Available");
    case USERSTATUS_BUSY:
        return tr("Busy");
    case USERSTATUS_AWAY:
        return tr("Away");
    }
    return QString();
}
