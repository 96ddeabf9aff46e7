/*
 * Turns accounts, contacts, devices, groups and chat messages into elements of an answer. Each
 * writer adds one element under the given parent and fills it from the structures passed in,
 * asking the store only for what hangs off a user: group ids, tags and devices. The user's own
 * record and the record of another user share one base of scalar fields, and the helpers then
 * append the parts that the viewer may see. Values written with setField follow the layout of the
 * answer, while those written with setAttribute are attributes in either layout. Nothing is kept
 * between calls.
 */
#include "Records.h"

namespace standin::records {
namespace {
// The scalar fields every user record carries. In format 2 a missing attribute blanks the
// client's field, so all of them are always written.
QDomElement writeUserFields(AnswerDocument& answer, QDomElement parent, const QString& tag, const Account& account,
    const QString& surname, const QString& comments)
{
    // A QDomElement is a handle to a shared node, so the callers and the helpers they pass it to
    // by value all extend this same element.
    QDomElement user = answer.addElement(parent, tag);
    answer.setField(user, QStringLiteral("id"), QString::number(account.id));
    answer.setField(user, QStringLiteral("name"), account.name);
    answer.setField(user, QStringLiteral("surname"), surname);
    // An invalid date becomes an empty string here, so the field is still written.
    answer.setField(user, QStringLiteral("creationdate"), account.creationDate.toString(Qt::ISODate));
    answer.setField(user, QStringLiteral("gender"), account.gender);
    answer.setField(user, QStringLiteral("comments"), comments);
    answer.setField(user, QStringLiteral("lastconnection"), account.lastConnection);
    answer.setField(user, QStringLiteral("avatar"), QString::number(account.avatar));
    return user;
}

// One computer of a user: attributes in both layouts, with where its last sign-in said it listens
// and the key with which others encipher for it.
void writeConnection(AnswerDocument& answer, QDomElement user, const Device& device)
{
    QDomElement connection = answer.addElement(user, QStringLiteral("connection"));
    connection.setAttribute(QStringLiteral("connectionId"), device.connectionId);
    connection.setAttribute(QStringLiteral("platform"), device.platform);
    connection.setAttribute(QStringLiteral("channel"), device.channel);
    connection.setAttribute(QStringLiteral("version"), device.version);
    connection.setAttribute(QStringLiteral("deviceName"), device.deviceName);
    connection.setAttribute(QStringLiteral("publicip"), device.publicIp);
    connection.setAttribute(QStringLiteral("privateip"), device.privateIp);
    connection.setAttribute(QStringLiteral("port"), QString::number(device.port));
    connection.setAttribute(QStringLiteral("key"), device.key);
}

void writeAddress(AnswerDocument& answer, QDomElement me, const Device& device, const RelayEndpoint* relay)
{
    QDomElement address = answer.addElement(me, QStringLiteral("address"));
    address.setAttribute(QStringLiteral("connectionId"), device.connectionId);
    address.setAttribute(QStringLiteral("deviceName"), device.deviceName);
    // The device is reached directly at the address its sign-in came from, or through its relay.
    answer.setField(address, QStringLiteral("key"), device.key);
    // Only the relay's host goes in here: publicip and port below stay the device's own even when
    // a relay is given. Without a relay the field is written empty.
    answer.setField(address, QStringLiteral("relayip"), relay ? relay->host.toString() : QString());
    answer.setField(address, QStringLiteral("publicip"), device.publicIp);
    answer.setField(address, QStringLiteral("contactIP"), QString());
    answer.setField(address, QStringLiteral("privateip"), device.privateIp);
    answer.setField(address, QStringLiteral("port"), QString::number(device.port));
    // The relay id exists only in the attribute layout, and 0 there means no relay. With the
    // endpoint of RelayServer it is 1.
    if (answer.attributeLayout())
        address.setAttribute(QStringLiteral("relayid"), QString::number(relay ? relay->id : 0));
}

// Groups belong to the owner, so ownerId is the user who reads the record and memberId the one it
// describes. Swapping them would list the other user's groups.
void writeGroupIds(AnswerDocument& answer, QDomElement user, Store& store, qint64 ownerId, qint64 memberId)
{
    for (qint64 groupId : store.groupIdsOf(ownerId, memberId))
        answer.addTextElement(user, QStringLiteral("group"), QString::number(groupId));
}

// The hashtags of the user's profile, child elements in both layouts.
void writeTags(AnswerDocument& answer, QDomElement user, Store& store, qint64 userId)
{
    for (const QString& tag : store.profile(userId).tags)
        answer.addTextElement(user, QStringLiteral("tag"), tag);
}
} // namespace

void writeMe(AnswerDocument& answer, QDomElement parent, Store& store, const Account& me, const Device& device,
    const RelayEndpoint* relay)
{
    // Surname and comments come from a Contact, that is, from how an owner sees somebody else. The
    // user's own record has no such source and carries both empty.
    QDomElement user = writeUserFields(answer, parent, QStringLiteral("me"), me, QString(), QString());
    answer.setField(user, QStringLiteral("statustext"), me.statusText);
    answer.setField(user, QStringLiteral("mebranding"), me.branding);
    // The attribute is present for admins alone; its absence is how other users are told apart.
    if (me.admin)
        user.setAttribute(QStringLiteral("right"), QStringLiteral("admin"));
    writeGroupIds(answer, user, store, me.id, me.id);
    writeTags(answer, user, store, me.id);
    writeAddress(answer, user, device, relay);
    // The session's device is already in the address element, so it is skipped here. With devices
    // A, B and C and a session on B, the address shows B and the connections show A and C.
    for (const Device& other : store.devices(me.id)) {
        if (other.connectionId != device.connectionId)
            writeConnection(answer, user, other);
    }
}

// The contact's tag is both the element's name and the choice of what follows the common fields. A
// tag that matches none of the branches, such as one for a block, yields the common fields alone.
void writeContact(AnswerDocument& answer, QDomElement parent, Store& store, qint64 ownerId, const Contact& contact)
{
    QDomElement user = writeUserFields(answer, parent, contact.tag, contact.account, contact.surname, contact.comments);
    // Status text, tags and devices with their addresses and keys are written in this branch only,
    // so a pending invitation in either direction does not reveal them.
    if (contact.tag == QLatin1String("accepteduser")) {
        answer.setField(user, QStringLiteral("statustext"), contact.account.statusText);
        writeGroupIds(answer, user, store, ownerId, contact.account.id);
        writeTags(answer, user, store, contact.account.id);
        for (const Device& device : store.devices(contact.account.id))
            writeConnection(answer, user, device);
    } else if (contact.tag == QLatin1String("inviteduser")) {
        // An invitation is filed in the groups its sender chose for the invited user.
        writeGroupIds(answer, user, store, ownerId, contact.account.id);
        answer.setField(user, QStringLiteral("message"), contact.message);
        answer.setField(user, QStringLiteral("refused"), QString::number(contact.refused));
    } else if (contact.tag == QLatin1String("invitemeuser")) {
        // The invited side gets the message but no group ids and no refused value, which belong to
        // the sender's view.
        answer.setField(user, QStringLiteral("message"), contact.message);
    }
}

void writeGroup(AnswerDocument& answer, QDomElement parent, const Group& group)
{
    QDomElement element = answer.addElement(parent, QStringLiteral("group"));
    answer.setField(element, QStringLiteral("id"), QString::number(group.id));
    answer.setField(element, QStringLiteral("name"), group.name);
    answer.setField(element, QStringLiteral("password"), group.password);
    answer.setField(element, QStringLiteral("creationdate"), group.creationDate.toString(Qt::ISODate));
}

void writeChatMessage(AnswerDocument& answer, QDomElement parent, const ChatMessage& message)
{
    QDomElement element = answer.addElement(parent, QStringLiteral("chatmessage"));
    // This numeric id is separate from the messageid attribute below; both are written.
    answer.setField(element, QStringLiteral("id"), QString::number(message.id));
    answer.setField(element, QStringLiteral("senderid"), QString::number(message.senderId));
    // Qt::ISODate leaves out milliseconds, so messages created within the same second carry the
    // same text.
    answer.setField(element, QStringLiteral("creationdate"), message.created.toString(Qt::ISODate));
    answer.setField(element, QStringLiteral("text"), message.text);
    answer.setField(element, QStringLiteral("html"), message.html);
    element.setAttribute(QStringLiteral("messageid"), message.messageId);
    element.setAttribute(QStringLiteral("public"), message.isPublic ? QStringLiteral("true") : QStringLiteral("false"));
}

void writeNotFound(AnswerDocument& answer, QDomElement parent, const QString& tag, qint64 id)
{
    // The requested id is repeated so that the reader can tell which object was not found; the
    // caller picks the tag for the kind of object.
    answer.setField(answer.addElement(parent, tag), QStringLiteral("id"), QString::number(id));
}
} // namespace standin::records
