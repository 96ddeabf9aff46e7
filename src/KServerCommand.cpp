/*
 * Carries one form-encoded call to the service from its parameters to a decoded status. start()
 * adds the common parameters and hands the command to App->commands, which starts the thread;
 * run() then encodes the pairs, makes the exchange and decodes the XML answer, and the finished
 * signal of the thread leads to threadFinished(), which reports. Both threads share _error: a
 * status from the worker is stored only while it still holds SERVERERROR_INITIALIZED, so an abort
 * wins. A command that is used again needs clear() before the next start().
 */
#include "KServerCommand.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHash>

#include "KCommandCall.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KServerCommandList.h"
#include "KTranslator.h"
#include "KUserMe.h"
#include "config.h"
#include "net/connectionId.h"
#include "utils/assert_log.h"
#include "utils/log.h"
#include "utils/logmask.h"

namespace {
// names serves errorName() and codes serves decodeAnswer(); they are separate because several
// texts may share one code.
struct StatusTable {
    QHash<EServerCommandError, QString> names;
    QHash<QString, EServerCommandError> codes;
};

const StatusTable& statusTable()
{
    // Built once, on first use, and only read afterwards, so workers can look codes up at the same
    // time without a lock.
    static const StatusTable table = [] {
        const QList<QPair<EServerCommandError, const char*>> rows = {
            {SERVERERROR_OK, "OK"},
            {SERVERERROR_INITIALIZED, "INITIALIZED"},
            {SERVERERROR_ABORTED, "ABORTED"},
            {SERVERERROR_CANNOTLISTEN, "CANNOT_LISTEN"},
            {SERVERERROR_DOESNOTRESPOND, "DOES_NOT_RESPOND"},
            {SERVERERROR_NEEDLATESTVERSION, "NEED_LATEST_VERSION"},
            {SERVERERROR_UNREACHABLE, "UNREACHABLE"},
            {SERVERERROR_USERNOTFOUND, "USER_NOT_FOUND"},
            {SERVERERROR_USERSUSPENDED, "USER_SUSPENDED"},
            {SERVERERROR_WRONGPASSWORD, "WRONG_PASSWORD"},
            {SERVERERROR_SIDNOTFOUND, "SID_NOT_FOUND"},
            {SERVERERROR_EMAILNOTVALIDATED, "EMAIL_NOT_VALIDATED"},
            {SERVERERROR_USERHASNOTEMAIL, "USER_HAS_NOT_EMAIL"},
            {SERVERERROR_TOOMUCHZARVES, "TOO_MUCH_ZARVES"},
            {SERVERERROR_TOOMUCHUSERS, "TOO_MUCH_USERS"},
            {SERVERERROR_TOOMUCHEMAILS, "TOO_MUCH_EMAILS"},
            {SERVERERROR_AVATARTOOLARGE, "AVATAR_TOO_LARGE"},
            {SERVERERROR_NAMEALREADYEXISTS, "NAME_ALREADY_EXISTS"},
            {SERVERERROR_INVALIDNAME, "INVALID_NAME"},
            {SERVERERROR_ZARVENOTFOUND, "ZARVE_NOT_FOUND"},
            {SERVERERROR_AUTOFORMATTED, "AUTOFORMATTED"},
            {SERVERERROR_SEARCHEMPTY, "SEARCH_EMPTY"},
        };
        StatusTable t;
        for (const auto& [code, name] : rows) {
            t.names.insert(code, QLatin1String(name));
            t.codes.insert(QLatin1String(name), code);
        }
        // These two texts go into codes alone: both decode to SERVERERROR_NAMEALREADYEXISTS, whose
        // name stays NAME_ALREADY_EXISTS.
        t.codes.insert(QStringLiteral("USER_ALREADY_EXISTS"), SERVERERROR_NAMEALREADYEXISTS);
        t.codes.insert(QStringLiteral("GROUP_ALREADY_EXISTS"), SERVERERROR_NAMEALREADYEXISTS);
        return t;
    }();
    return table;
}

// The signed-in user's name as the service gave it in the sign-in answer.
QString signedInUserName()
{
    const KUserMe* me = KUserMe::me();
    return me ? me->name() : QString();
}
} // namespace

KServerCommand::KServerCommand(bool background)
    : _background(background)
{
    statusTable();
    // The command object lives in the thread that created it while finished is emitted from the
    // worker, so the slot is queued and needs that thread's event loop, or the delivery that
    // abort() forces.
    connect(this, &QThread::finished, this, &KServerCommand::threadFinished);
    // Called from a constructor, this runs the base version even when a subclass overrides
    // clear().
    clear();
}

// A QThread must not be destroyed while its thread runs, so abort() waits for the end. Listeners
// still connected get done() from an object whose subclass part is already gone.
KServerCommand::~KServerCommand()
{
    abort(false);
}

void KServerCommand::addParameter(const QString& name, const QString& value)
{
    _textParameters.append({name, value});
}

void KServerCommand::addParameterBase64(const QString& name, const QByteArray& value)
{
    _base64Parameters.append({name, value});
}

// The list ["a", "b"] under the name "id" becomes the pairs id[0]=a and id[1]=b; an empty list
// adds nothing.
void KServerCommand::addParameters(const QString& name, const QList<QString>& values)
{
    for (qsizetype i = 0; i < values.size(); ++i)
        addParameter(QStringLiteral("%1[%2]").arg(name).arg(i), values.at(i));
}

void KServerCommand::addParameters(const QString& name, const QMap<QString, QString>& values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        addParameter(QStringLiteral("%1[%2]").arg(name, it.key()), it.value());
}

// addParameter() never replaces a pair, so with duplicates the first one added is found here,
// though the body carries them all.
QString KServerCommand::parameter(const QString& name) const
{
    for (const auto& [key, value] : _textParameters) {
        if (key == name)
            return value;
    }
    return QString();
}

void KServerCommand::clear()
{
    // The worker reads the lists without a lock, so they may change only while no thread runs.
    ASSERT_LOG(!isRunning());
    _error.store(SERVERERROR_INITIALIZED);
    _textParameters.clear();
    _base64Parameters.clear();
    _document.clear();
}

void KServerCommand::start(const QString& name)
{
    // A second start() without clear() fails here, since the last run left its status in _error;
    // the lists would also still hold that run's parameters.
    ASSERT_LOG(!isRunning() && error() == SERVERERROR_INITIALIZED);
    _name = name;
    addParameter(QStringLiteral("ver"), proto::marshallVersion(proto::ownVersion()));
    addParameter(QStringLiteral("lg"), App->translator->languageCode);
    addParameter(QStringLiteral("branding"), App->branding);
    addParameter(QStringLiteral("privatebuild"), config::PRIVATE_BUILD);
    const int state = KNetwork::state();
    if (state == NETWORK_OPENED || state == NETWORK_CLOSING) {
        // Replaces whatever setReferer() stored; in the other network states _referer keeps its
        // value.
        _referer = signedInUserName().toLower().toLatin1();
        addParameter(QStringLiteral("sid"), App->network->sid());
    }
    ASSERT_LOG(!_running);
    _running = true;
    // Comes after the rest because the thread of a foreground command can start inside this call,
    // and all that run() reads has to be in place by then.
    App->commands->addCommand(this);
    qDebug() << "KCommandCall" << _name;
}

void KServerCommand::run()
{
    callServer();
}

QByteArray KServerCommand::encodeBody(const QList<QPair<QString, QString>>& texts,
    const QList<QPair<QString, QByteArray>>& base64s, QByteArray* loggable)
{
    QByteArrayList pairs;
    QByteArrayList loggedPairs;
    auto append = [&](const QString& name, const QByteArray& encodedValue, const QByteArray& loggedValue) {
        const QByteArray encodedName = name.toUtf8().toPercentEncoding();
        pairs << encodedName + '=' + encodedValue;
        loggedPairs << encodedName + '=' + utils::loggableFormValue(name, loggedValue);
    };
    for (const auto& [name, value] : texts) {
        const QByteArray encoded = value.toUtf8().toPercentEncoding();
        append(name, encoded, encoded);
    }
    for (const auto& [name, value] : base64s) {
        // Base64 text may hold + and =, which have a meaning of their own in a form body, hence
        // the second encoding: the byte 0xFB becomes "+w==" and is sent as %2Bw%3D%3D.
        const QByteArray base64 = value.toBase64();
        append(name, base64.toPercentEncoding(), utils::loggableBase64(base64));
    }
    if (loggable != nullptr)
        *loggable = loggedPairs.join('&');
    return pairs.join('&');
}

EServerCommandError KServerCommand::decodeAnswer(const QByteArray& answer, QDomDocument& document)
{
    document.clear();
    if (!document.setContent(answer, false)) {
        document.clear();
        return SERVERERROR_DOESNOTRESPOND;
    }
    const QDomElement root = document.documentElement();
    if (root.tagName() != QLatin1String("answer"))
        return SERVERERROR_DOESNOTRESPOND;
    // Without the attribute layout, the first status element at any depth counts. An absent or
    // unknown status finds no code and gives SERVERERROR_DOESNOTRESPOND, just like an answer that
    // is not XML.
    const QString status = isAttributeLayout(root)
        ? root.attribute(QStringLiteral("status"))
        : document.elementsByTagName(QStringLiteral("status")).item(0).toElement().text();
    return statusTable().codes.value(status, SERVERERROR_DOESNOTRESPOND);
}

bool KServerCommand::callServer()
{
    QByteArray loggable;
    const QByteArray body = encodeBody(_textParameters, _base64Parameters, &loggable);
    qCDebug(utils::log::command).noquote() << loggable;

    QByteArray answer;
    {
        KCommandCall call;
        answer = call.call(_name, body, _referer);
    }
    // The one check: an abort that came in during the exchange wins, and the answer is not read.
    if (error() != SERVERERROR_INITIALIZED)
        return false;
    QDomDocument document;
    EServerCommandError status = decodeAnswer(answer, document);
    EServerCommandError expected = SERVERERROR_INITIALIZED;
    // An abort may also arrive while the answer is being decoded. _error has then left
    // SERVERERROR_INITIALIZED, the exchange fails, and the decoded status is dropped instead of
    // overwriting SERVERERROR_ABORTED.
    if (!_error.compare_exchange_strong(expected, status))
        return false;
    _document = document;
    return status == SERVERERROR_OK;
}

void KServerCommand::setResult(EServerCommandError status)
{
    EServerCommandError expected = SERVERERROR_INITIALIZED;
    _error.compare_exchange_strong(expected, status);
}

QDomDocument KServerCommand::takeDocument()
{
    // Copies of a QDomDocument share one tree, so the member is given a new document to leave the
    // caller as the holder of the old one.
    QDomDocument document = _document;
    _document = QDomDocument();
    return document;
}

void KServerCommand::abort(bool processEvents)
{
    // A run that has already reported keeps its status: a late abort does not turn SERVERERROR_OK
    // into SERVERERROR_ABORTED.
    if (!_running)
        return;
    _error.store(SERVERERROR_ABORTED);
    if (isRunning()) {
        quit();
        // Waiting in steps of 5 ms lets the caller's events, user input excepted, be handled in
        // between; without processEvents the caller just blocks until the worker ends.
        while (!wait(5)) {
            if (processEvents)
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    } else if (App != nullptr && App->commands != nullptr) {
        App->commands->removeCommand(this);
    }
    // A report already posted by the ended thread is delivered now, so that a stale one can
    // never reach a later run of this command.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    // Reports a command whose thread never started and so posted nothing. After a report delivered
    // just above, _running is already false and this call does nothing.
    threadFinished();
}

QDomElement KServerCommand::searchElementInXml(const QString& tagName) const
{
    // Looks at direct children of the root only; the element is null when there is none or when
    // the document has been taken out.
    return _document.documentElement().firstChildElement(tagName);
}

void KServerCommand::updateObjectFromXml(const QDomElement& element, bool attributeLayout)
{
    App->network->updateObjectFromXml(element, attributeLayout);
}

void KServerCommand::updateObjectsFromXml()
{
    if (error() != SERVERERROR_OK)
        return;
    // Taken out of the member first, so the tree outlives a handler that clears the command, and a
    // second call finds nothing left to apply.
    const QDomDocument document = _document;
    _document = QDomDocument();
    const QDomElement root = document.documentElement();
    const bool attributeLayout = isAttributeLayout(root);
    for (QDomElement element = root.firstChildElement(); !element.isNull(); element = element.nextSiblingElement())
        updateObjectFromXml(element, attributeLayout);
}

bool KServerCommand::isAttributeLayout(const QDomElement& root)
{
    // A root without the attribute counts as format 1, and a text that is no number converts to 0,
    // so both mean child elements.
    return root.attribute(QStringLiteral("format"), QStringLiteral("1")).toInt() == 2;
}

void KServerCommand::release(KServerCommand* command, QObject* owner)
{
    if (!command)
        return;
    // Has to precede the delete, whose abort emits done(). Other listeners, such as the command
    // list, still hear that report.
    QObject::disconnect(command, nullptr, owner, nullptr);
    delete command;
}

QString KServerCommand::errorName(EServerCommandError error)
{
    return statusTable().names.value(error);
}

void KServerCommand::threadFinished()
{
    if (!_running)
        return;
    // Reset before the signals, so that a listener may start the command again from done(), and so
    // that a second call for the same run stops at the check above.
    _running = false;
    emit aboutToBeDone();
    emit done();
    // A session id the service does not know ends the whole session, but only after the listeners
    // have had their report.
    if (error() == SERVERERROR_SIDNOTFOUND && KNetwork::state() == NETWORK_OPENED)
        App->network->abort(SERVERERROR_SIDNOTFOUND, QString());
}
