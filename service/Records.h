#pragma once
// The records of users, groups and addresses that the service's answers carry.
#include <QDomElement>
#include <QString>

#include "AnswerDocument.h"
#include "RelayEndpoint.h"
#include "Store.h"

namespace standin::records {
// The signed-in user's own record, with the address of the device the session came from and
// the user's other devices; the device is reached through the relay when one is given.
void writeMe(AnswerDocument& answer, QDomElement parent, Store& store, const Account& me, const Device& device,
    const RelayEndpoint* relay = nullptr);
// Another user as the owner sees him (contact, invitation either way, block).
void writeContact(AnswerDocument& answer, QDomElement parent, Store& store, qint64 ownerId, const Contact& contact);
void writeGroup(AnswerDocument& answer, QDomElement parent, const Group& group);
// A chat message kept for the signed-in user; its message id and public flag are attributes in
// both layouts.
void writeChatMessage(AnswerDocument& answer, QDomElement parent, const ChatMessage& message);
// A record saying the service has no such object ("usernotfound", "groupnotfound", ...).
void writeNotFound(AnswerDocument& answer, QDomElement parent, const QString& tag, qint64 id);
} // namespace standin::records
