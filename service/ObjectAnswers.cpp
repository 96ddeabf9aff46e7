/*
 * Holds what object commands share: reading the list of objects from a form, running an action on
 * each, and writing user and group records. objectsCommand checks the sign-in first and the list
 * second, so nothing is applied unless both are good. After that, each object succeeds or fails on
 * its own within one answer.
 */
#include "ObjectAnswers.h"

#include "Records.h"

namespace standin {
namespace {
constexpr qsizetype MAX_OBJECTS = 64;
}

std::optional<QList<ObjectRef>> objectRefs(const Form& form)
{
    const QStringList types = form.array(QStringLiteral("types"));
    const QStringList ids = form.array(QStringLiteral("ids"));
    // Types and ids are paired by index, so lists of unequal length are refused. Since array stops
    // at the first gap, indexes 0, 1 and 3 in both lists give two objects.
    if (types.size() != ids.size() || types.size() > MAX_OBJECTS)
        return std::nullopt;
    QList<ObjectRef> refs;
    for (qsizetype i = 0; i < types.size(); ++i) {
        bool ok = false;
        const qint64 id = ids.at(i).toLongLong(&ok);
        // One id that is not a number refuses the whole list, before an action has run.
        if (!ok)
            return std::nullopt;
        refs.append(ObjectRef {types.at(i), id});
    }
    return refs;
}

void writeUserRecord(AnswerDocument& answer, Store& store, const SignedIn& user, qint64 id)
{
    if (id == user.account.id) {
        const std::optional<Device> device = store.device(id, user.session.connectionId);
        // The account is read again so that changes made earlier in the same command show in the
        // record; the copy from sign-in serves if that read finds nothing.
        const Account me = store.accountById(id).value_or(user.account);
        records::writeMe(answer, answer.root(), store, me, device.value_or(Device {}), user.relay);
        return;
    }
    const std::optional<Contact> contact = store.contact(user.account.id, id);
    if (contact)
        records::writeContact(answer, answer.root(), store, user.account.id, *contact);
    else
        records::writeNotFound(answer, answer.root(), QStringLiteral("usernotfound"), id);
}

void writeGroupRecord(AnswerDocument& answer, Store& store, const SignedIn& user, qint64 id)
{
    const std::optional<Group> group = store.group(user.account.id, id);
    if (group)
        records::writeGroup(answer, answer.root(), *group);
    else
        records::writeNotFound(answer, answer.root(), QStringLiteral("groupnotfound"), id);
}

Answer objectsCommand(const CommandRequest& request, const ObjectAction& apply)
{
    Answer refusal;
    const std::optional<SignedIn> user = signedIn(request, &refusal);
    if (!user)
        return refusal;
    const std::optional<QList<ObjectRef>> refs = objectRefs(request.form);
    if (!refs)
        return badRequest();
    AnswerDocument answer(user->account.format, QStringLiteral("OK"));
    for (const ObjectRef& ref : *refs) {
        // An empty string means success, and the action has then written whatever record it wants.
        // An error adds an element naming the object, and the loop goes on, so the overall status
        // stays OK even if each object failed.
        const QString error = apply(answer, *user, ref);
        if (error.isEmpty())
            continue;
        QDomElement record = answer.addElement(answer.root(), QStringLiteral("objecterror"));
        answer.setField(record, QStringLiteral("type"), ref.type);
        answer.setField(record, QStringLiteral("id"), QString::number(ref.id));
        answer.setField(record, QStringLiteral("error"), error);
    }
    return Answer {200, answer.toBytes(), QStringLiteral("OK")};
}
} // namespace standin
