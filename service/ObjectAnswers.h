#pragma once
// What the commands on lists of objects share: the objects named by the arrays "types" and
// "ids", the records that show the signed-in user the outcome, and the per-object refusals.
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "AnswerDocument.h"
#include "CommandTable.h"

namespace standin {
struct ObjectRef {
    QString type;
    qint64 id = 0;
};

// Null when the arrays differ in length, are too long or hold an id that is no number.
std::optional<QList<ObjectRef>> objectRefs(const Form& form);

// The current record of a user or a group as the signed-in user sees it, or its "not found".
void writeUserRecord(AnswerDocument& answer, Store& store, const SignedIn& user, qint64 id);
void writeGroupRecord(AnswerDocument& answer, Store& store, const SignedIn& user, qint64 id);

// Runs `apply` for each object of the request; an object it refuses (a non-empty error text)
// gets an "objecterror" record, and the answer's status stays OK.
using ObjectAction = std::function<QString(AnswerDocument& answer, const SignedIn& user, const ObjectRef& object)>;
Answer objectsCommand(const CommandRequest& request, const ObjectAction& apply);
} // namespace standin
