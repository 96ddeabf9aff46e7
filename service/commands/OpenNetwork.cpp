// "OpenNetwork": signs a user in and answers with the whole sign-in answer in the account's
// layout: the session, the user's own record, groups, contacts of every kind, relays, chat.
#include <QRegularExpression>

#include "AnswerDocument.h"
#include "CommandTable.h"
#include "Records.h"
#include "Validation.h"

namespace standin::commands {
namespace {
// Answers a client's sign-in request in one pass: the form is checked first, then the account is
// looked up, its password tested and its state examined, and only then is anything written to the
// store. A device record is saved, a session is made from it, and the profile takes the client's
// language and version. The answer is built last, from the store as those writes left it, so it
// depends on all of them having succeeded.
constexpr qsizetype MAX_CLIENT_TEXT = 32;

// What describes a device is short and plain: the names the client can send, nothing more.
bool isDeviceDescription(const Form& form)
{
    // The group is optional, so an empty name passes while "abc" fails for being under four
    // characters. The closing \z matters: a $ would also accept a newline at the end.
    static const QRegularExpression deviceName(QStringLiteral("^([A-Za-z0-9.*_ -]{4,25})?\\z"));
    static const QRegularExpression word(QStringLiteral("^[A-Za-z0-9._-]{0,32}\\z"));
    return deviceName.match(form.value(QStringLiteral("deviceName"))).hasMatch()
        && word.match(form.value(QStringLiteral("plat"))).hasMatch()
        && word.match(form.value(QStringLiteral("chan"))).hasMatch()
        && word.match(form.value(QStringLiteral("ver"))).hasMatch();
}

// Expects a form that isDeviceDescription has already accepted, since the texts are copied
// unchecked. Port and private address lie outside that check and are made valid here.
Device deviceOf(const CommandRequest& request)
{
    const Form& form = request.form;
    Device device;
    device.connectionId = form.value(QStringLiteral("connectionId"));
    device.deviceName = form.value(QStringLiteral("deviceName"));
    device.platform = form.value(QStringLiteral("plat"));
    device.channel = form.value(QStringLiteral("chan"));
    device.version = form.value(QStringLiteral("ver"));
    // Text that is no number gives 0, and numbers out of range go to the nearest end: 70000
    // becomes 65535, -5 becomes 0.
    device.port = qBound(0, form.value(QStringLiteral("port")).toInt(), 65535);
    // Parsed only as a test: text that is no IP address is dropped for an empty string, and a good
    // one is kept as the client wrote it.
    device.privateIp = QHostAddress(form.value(QStringLiteral("privateip"))).isNull()
        ? QString()
        : form.value(QStringLiteral("privateip"));
    // Taken from the connection, not from the form, so the client cannot choose it. An IPv4-mapped
    // IPv6 peer comes out in plain IPv4 form.
    device.publicIp = QHostAddress(request.peer.toIPv4Address()).toString();
    return device;
}

void writeTunnels(AnswerDocument& answer, QDomElement root, const QList<RelayEndpoint>& relays)
{
    QDomElement tunnels = answer.addElement(root, QStringLiteral("tunnels"));
    // Attributes in both layouts.
    for (const RelayEndpoint& relay : relays) {
        QDomElement tunnel = answer.addElement(tunnels, QStringLiteral("tunnel"));
        tunnel.setAttribute(QStringLiteral("id"), QString::number(relay.id));
        tunnel.setAttribute(QStringLiteral("version"), QString::number(relay.version));
        tunnel.setAttribute(QStringLiteral("ip"), relay.host.toString());
        tunnel.setAttribute(QStringLiteral("port"), QString::number(relay.port));
    }
}

QByteArray signInAnswer(const CommandRequest& request, const Account& me, const Device& device, const QString& sid)
{
    Store& store = request.store;
    // The user's own record is given the first relay, or null when there are none, whereas the
    // tunnels list carries them all.
    const RelayEndpoint* relay = request.relays.isEmpty() ? nullptr : &request.relays.first();
    AnswerDocument answer(me.format, QStringLiteral("OK"));
    QDomElement root = answer.root();
    answer.setField(root, QStringLiteral("mebranding"), me.branding);
    answer.setField(root, QStringLiteral("meid"), QString::number(me.id));
    answer.setField(root, QStringLiteral("sid"), sid);
    records::writeMe(answer, root, store, me, device, relay);
    writeTunnels(answer, root, request.relays);
    QDomElement groups = answer.addElement(root, QStringLiteral("groups"));
    for (const Group& group : store.groups(me.id))
        records::writeGroup(answer, groups, group);
    QDomElement users = answer.addElement(root, QStringLiteral("users"));
    for (const Contact& contact : store.contacts(me.id))
        records::writeContact(answer, users, store, me.id, contact);
    QDomElement chat = answer.addElement(root, QStringLiteral("chat"));
    for (const ChatMessage& message : store.chatMessages(me.id))
        records::writeChatMessage(answer, chat, message);
    return answer.toBytes();
}
} // namespace

Answer openNetwork(const CommandRequest& request)
{
    const Form& form = request.form;
    if (!validation::isUlid(form.value(QStringLiteral("connectionId"))) || form.value(QStringLiteral("u")).isEmpty()
        || !isDeviceDescription(form))
        return badRequest();
    const std::optional<Account> account = request.store.accountByName(form.value(QStringLiteral("u")));
    // With no account there is no layout to follow yet, so this refusal passes no format, unlike
    // those below.
    if (!account)
        return statusAnswer(QStringLiteral("USER_NOT_FOUND"));
    // The password is checked before anything about the account is told.
    if (std::optional<Answer> refusal = refusedPassword(request, account->id, account->format,
            [&] { return request.store.checkPassword(account->id, form.value(QStringLiteral("p"))); }))
        return *refusal;
    if (account->suspended)
        return statusAnswer(QStringLiteral("USER_SUSPENDED"), account->format);
    // An account that never validated an address waits for its validation; the client offers
    // to change the address it shows.
    Profile profile = request.store.profile(account->id);
    // Both conditions are needed: an account that has a validated address and is waiting on a new
    // one still signs in.
    if (account->email.isEmpty() && !profile.nextEmail.isEmpty()) {
        AnswerDocument answer(account->format, QStringLiteral("EMAIL_NOT_VALIDATED"));
        answer.addTextElement(answer.root(), QStringLiteral("email"), profile.nextEmail);
        return Answer {200, answer.toBytes(), QStringLiteral("EMAIL_NOT_VALIDATED")};
    }
    const std::optional<Device> device = request.store.saveDevice(account->id, deviceOf(request));
    // The session hangs on the saved device, so none is attempted when saving failed.
    const std::optional<QString> sid = device ? request.store.createSession(account->id, device->connectionId)
                                              : std::nullopt;
    // What the profile shows of the client, and what searches filter on.
    profile.language = form.value(QStringLiteral("lg")).left(MAX_CLIENT_TEXT);
    // The pattern already limits this text to 32 characters. The language has no such check, so
    // there the cut does real work.
    profile.version = form.value(QStringLiteral("ver")).left(MAX_CLIENT_TEXT);
    // A missing device also leaves sid empty, so this one test makes both safe to dereference
    // below.
    if (!sid || !request.store.touchLastConnection(account->id) || !request.store.saveProfile(account->id, profile))
        return statusAnswer(QStringLiteral("SERVER_ERROR"), account->format, 500);
    // Read again so that the answer shows the account after the writes above; the earlier copy
    // serves if that read fails.
    const Account me = request.store.accountById(account->id).value_or(*account);
    return Answer {200, signInAnswer(request, me, *device, *sid), QStringLiteral("OK")};
}
} // namespace standin::commands
