#pragma once
// The commands the stand-in answers, one handler per command, looked up by the lower-case
// name of the script the client posts to ("/commands/cmd_<name>.php"). A new command is one
// handler in commands/, declared below and listed in commandTable().
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QString>
#include <functional>
#include <optional>

#include "Form.h"
#include "PasswordGuard.h"
#include "PeopleEvents.h"
#include "RelayEndpoint.h"
#include "Store.h"

namespace standin {
struct CommandRequest {
    Store& store;
    const Form& form;
    QHostAddress peer;
    // Every check of a password that someone may be guessing goes through it.
    PasswordGuard& passwords;
    // The relays the sign-in answer lists.
    QList<RelayEndpoint> relays = {};
    // Null when no relay runs beside the service.
    PeopleEvents* events = nullptr;
};

// Tells the user's connected computers that the record of `aboutUserId` changed for him.
void tellRecordChanged(const CommandRequest& request, qint64 userId, qint64 aboutUserId);

struct Answer {
    int httpStatus = 200;
    QByteArray body;
    QString status; // for the service's own log line
    QByteArray contentType = QByteArrayLiteral("text/xml; charset=utf-8");
};

using CommandHandler = Answer (*)(const CommandRequest& request);

const QHash<QString, CommandHandler>& commandTable();

// An answer that carries only a status, in the given layout.
Answer statusAnswer(const QString& status, int format = 1, int httpStatus = 200);
// What a request the service cannot read gets.
Answer badRequest();
// The answer to the password given for the account when it is wrong (WRONG_PASSWORD), or when it
// may not be tried now: then a message that tells how long to wait, with the status AUTOFORMATTED,
// which the client shows without taking the password for a wrong one (it would forget a kept one).
// None when the password is right.
std::optional<Answer> refusedPassword(const CommandRequest& request, qint64 accountId, int format,
                                      const std::function<bool()>& verify);

// The signed-in account behind the request's "sid", or the SID_NOT_FOUND answer in `refusal`.
struct SignedIn {
    Session session;
    Account account;
    // The relay the session's device uses; null when the service runs without one.
    const RelayEndpoint* relay = nullptr;
};
std::optional<SignedIn> signedIn(const CommandRequest& request, Answer* refusal);

namespace commands {
Answer openNetwork(const CommandRequest& request);
Answer closeNetwork(const CommandRequest& request);
Answer getObjects(const CommandRequest& request);
Answer changeStatusText(const CommandRequest& request);
Answer deleteObjects(const CommandRequest& request);
Answer renameObject(const CommandRequest& request);
Answer moveUsers(const CommandRequest& request);
Answer acceptUsers(const CommandRequest& request);
Answer refuseUsers(const CommandRequest& request);
Answer modifyGroupPassword(const CommandRequest& request);
Answer getAvatar(const CommandRequest& request);
Answer putAvatar(const CommandRequest& request);
Answer searchUsers(const CommandRequest& request);
Answer sendChatMessage(const CommandRequest& request);
Answer createUser(const CommandRequest& request);
Answer changePassword(const CommandRequest& request);
Answer changeEmail(const CommandRequest& request);
Answer verifyEmail(const CommandRequest& request);
Answer inviteUsers(const CommandRequest& request);
Answer inviteEmails(const CommandRequest& request);
Answer createGroup(const CommandRequest& request);
Answer modifyGroup(const CommandRequest& request);
Answer changeDetails(const CommandRequest& request);
Answer tagComplete(const CommandRequest& request);
} // namespace commands
} // namespace standin
