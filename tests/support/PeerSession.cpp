/*
 * Runs the test program a second time as a peer with its own session, and drives it through pipes.
 * PeerSession is the test's side: start() launches the child in a private folder tree, send()
 * writes command lines and readLines() collects the reports. PeerDriver is the child's side: it
 * splits each line into words, runs the command and prints a report. Methods such as say() send a
 * command and then pick its answer by prefix, so the wording of a report must agree on both sides.
 * start() comes before any command, and quit() ends the child in good order.
 */
#include "PeerSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QSocketNotifier>
#include <QUrl>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/prctl.h>
#include <unistd.h>

#include "ContactFlooder.h"
#include "HostileSource.h"
#include "HostileLister.h"
#include "KConnectionShare.h"
#include "KConnectionShareMe.h"
#include "KGroup.h"
#include "KGroupList.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KSharedCustom.h"
#include "KSharedFolder.h"
#include "KUserAccepted.h"
#include "KUserAcceptedList.h"
#include "KUserList.h"
#include "KUserMe.h"
#include "SessionSupport.h"
#include "net/KUserConnection.h"
#include "net/KUserConnectionList.h"
#include "utils/LogRepeats.h"
#include "utils/log.h"
#include "chat/KChat.h"
#include "chat/KChatMessage.h"
#include "chat/KNetworkChat.h"
#include "views/WChat.h"
#include "views/WChatTextEdit.h"
#include "views/WChatTextInput.h"

namespace testsupport {
namespace {
// Set only in the child's environment by start(); isPeerProcess() checks that it exists, whatever
// its value.
const QByteArray PEER_VARIABLE = "QUILLMESH_PEER_SESSION";
// Tells reports from anything else printed on standard output.
const QByteArray REPORT = "peer: ";

// Keeps a text one word of a command line: "a b" becomes "a%20b", and a line break becomes %0A.
// The result is plain ASCII, so the Latin-1 conversions lose nothing.
QString encoded(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString decoded(const QString& text)
{
    return QUrl::fromPercentEncoding(text.toLatin1());
}

// The navigation path of a chat: a contact's private chat, a group's chat or the public chat.
QString chatPath(const QString& kind, const QString& name)
{
    KNetwork* network = App->network;
    if (!network->isOpened())
        return QString();
    if (kind == QLatin1String("public"))
        return QStringLiteral("chat://-1");
    if (kind == QLatin1String("group")) {
        for (const KGroup* group : network->groups()->list()) {
            if (group->name() == name)
                return QStringLiteral("chat://-1/%1").arg(group->id());
        }
        // An unknown group gives an empty path, as an unknown contact does below.
        return QString();
    }
    const KUser* contact = network->users()->userFromName(name);
    return contact ? QStringLiteral("chat://-1/?/%1").arg(contact->id()) : QString();
}

void report(const QString& line)
{
    const QByteArray bytes = REPORT + line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    // Standard output is buffered in blocks when it is a pipe, so without the flush the report
    // could stay in the child while the test waits for it.
    std::fflush(stdout);
}

// The peer's side: commands arrive on standard input, one per line.
class PeerDriver : public QObject {
public:
    PeerDriver()
        : _input(STDIN_FILENO, QSocketNotifier::Read)
    {
        // Commands are read from the event loop, so the session's network events are handled
        // between them.
        connect(&_input, &QSocketNotifier::activated, this, &PeerDriver::readInput);
    }

private:
    void readInput()
    {
        char buffer[4096];
        // A read may end in the middle of a line or bring several; what follows the last line
        // break stays in _pending.
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // A read of 0 is the end of the input. The descriptor stays readable after that, so the
        // notifier is switched off to keep it from firing again.
        if (count <= 0) {
            // The test went away: so does the peer.
            _input.setEnabled(false);
            quit();
            return;
        }
        _pending.append(buffer, count);
        qsizetype end;
        while ((end = _pending.indexOf('\n')) >= 0) {
            // Only whole lines are decoded, so a UTF-8 character split between two reads is
            // complete by now.
            const QString line = QString::fromUtf8(_pending.left(end)).trimmed();
            // The line is removed before it is run: a command that waits runs the event loop,
            // which may enter readInput() again.
            _pending.remove(0, end + 1);
            run(line.split(u' ', Qt::SkipEmptyParts));
        }
    }

    // Missing words read as empty texts or 0, so "password Music" passes an empty password. Empty
    // parts are dropped when the line is split, so an empty word in the middle would move the
    // later ones up. Names are not decoded and must hold no space.
    void run(const QStringList& words)
    {
        const QString command = words.value(0);
        if (command == QLatin1String("open"))
            open(words.value(1), words.value(2));
        else if (command == QLatin1String("folders"))
            listFolders();
        else if (command == QLatin1String("contactfolders"))
            listContactFolders(words.value(1));
        else if (command == QLatin1String("password"))
            setPassword(words.value(1), words.value(2));
        else if (command == QLatin1String("custom"))
            customise(words.value(1), words.value(2), words.value(3));
        else if (command == QLatin1String("say"))
            say(words.value(1), words.value(2), decoded(words.value(3)));
        else if (command == QLatin1String("raw"))
            sendRaw(words.value(1), words.value(2), decoded(words.value(3)));
        else if (command == QLatin1String("shown"))
            shown(words.value(1), words.value(2), decoded(words.value(3)));
        else if (command == QLatin1String("forge"))
            forge(words.value(1), words.value(2).toInt(), words.value(3), words.value(4));
        else if (command == QLatin1String("forged"))
            forged();
        else if (command == QLatin1String("fatlists"))
            listFat(words.value(1), words.value(2).toInt(), words.value(3).toInt(), words.value(4).toInt(),
                    words.value(5) == QLatin1String("unasked"));
        else if (command == QLatin1String("asks"))
            report(QStringLiteral("asks %1").arg(_lister ? _lister->asks().size() : -1));
        else if (command == QLatin1String("warn"))
            warn(words.value(1).toInt(), words.value(2).toInt(), words.value(3));
        else if (command == QLatin1String("quit"))
            quit();
        else
            report(QStringLiteral("unknown ") + command);
    }

    void open(const QString& userName, const QString& password)
    {
        if (!signIn(userName, password)) {
            report(QStringLiteral("failed %1").arg(int(App->network->error())));
            return;
        }
        // The two reports below come unasked and may stand between a command and its answer.
        // Connected only after signing in, they leave out contacts that came online before.
        KUserAcceptedList* contacts = App->network->users()->acceptedList();
        connect(contacts, &KUserAcceptedList::UserConnected, this,
                [](KUserAccepted* user) { report(QStringLiteral("connected ") + user->name()); });
        connect(contacts, &KUserAcceptedList::UserDisconnected, this,
                [](KUserAccepted* user) { report(QStringLiteral("disconnected ") + user->name()); });
        report(QStringLiteral("opened"));
    }

    void listFolders()
    {
        QStringList names;
        const KUserMe* me = KUserMe::me();
        // If either pointer is null the list stays empty, but the report is still sent, so the
        // test does not have to wait for its timeout.
        if (const KConnectionShareMe* computer = me ? me->connectionShareMe() : nullptr) {
            for (const KSharedItem* folder : computer->children())
                names.append(folder->name());
        }
        report(QStringLiteral("folders ") + names.join(u'|'));
    }

    // The folders that a contact's connected computers show me.
    void listContactFolders(const QString& userName)
    {
        QStringList names;
        for (KUserAccepted* contact : App->network->users()->acceptedList()->users()) {
            if (contact->name() != userName)
                continue;
            for (KUserConnection* computer : contact->connections()->connections()) {
                // A computer may be connected before it has a share to show, so both are checked.
                if (!computer->isConnected() || !computer->connectionShare())
                    continue;
                for (const KSharedItem* folder : computer->connectionShare()->children())
                    names.append(folder->name());
            }
        }
        // Makes the answer independent of the order of computers and folders. A name shown by two
        // computers stays in twice.
        names.sort();
        report(QStringLiteral("contactfolders ") + names.join(u'|'));
    }

    // A node of my shares by its path below this computer, with "/" between the names.
    static KSharedItem* myNode(const QString& path)
    {
        const KUserMe* me = KUserMe::me();
        KSharedItem* node = me ? me->connectionShareMe() : nullptr;
        // A name that is not found makes the node null for the rest of the path. An empty path
        // gives this computer itself.
        for (const QString& name : path.split(u'/', Qt::SkipEmptyParts))
            node = node ? node->searchChild(name) : nullptr;
        return node;
    }

    void setPassword(const QString& folder, const QString& password)
    {
        // The cast gives null both for a missing node and for one that is not a folder; both are
        // reported as failed.
        auto* shared = qobject_cast<KSharedFolder*>(myNode(folder));
        if (shared)
            shared->setPassword(password);
        report(shared ? QStringLiteral("password set") : QStringLiteral("password failed"));
    }

    // Rates and tags a node as the customisation dialog does, and saves it.
    void customise(const QString& path, const QString& rating, const QString& tag)
    {
        KSharedItem* node = myNode(path);
        if (node) {
            // One word fills two fields: the tag jazz also gives the text "about jazz".
            node->setCustom(KSharedCustom::customText(rating, tag, QStringLiteral("about ") + tag));
            node->custom()->save();
        }
        report(node ? QStringLiteral("custom set") : QStringLiteral("custom failed"));
    }

    // The one chat page of the peer, showing the chat of a kind and name.
    WChat* page(const QString& kind, const QString& name)
    {
        // Made on first use and kept for later commands, until quit() deletes it.
        if (!_page) {
            _page = new WChat(nullptr);
            _page->resize(600, 500);
            _page->show();
        }
        // An unknown name gives an empty path. Callers get null whenever the page has no chat
        // after this, and report a failure.
        _page->setPath(chatPath(kind, name));
        return _page->chat() ? _page.data() : nullptr;
    }

    void say(const QString& kind, const QString& name, const QString& html)
    {
        WChat* chat = page(kind, name);
        if (chat) {
            // Goes through the input field and its button, so the text is handled as one that a
            // user types and sends.
            chat->input()->setText(html);
            chat->input()->sendButton()->click();
        }
        report(chat ? QStringLiteral("said") : QStringLiteral("say failed"));
    }

    void sendRaw(const QString& kind, const QString& name, const QString& html)
    {
        WChat* chat = page(kind, name);
        if (chat) {
            // Decides both how the message is made and the type it is sent as, which have to
            // agree.
            const bool isPublic = chat->chat()->type() == CHATTYPE_PUBLIC;
            // Hands the html straight to the network chat, so nothing that the input field does to
            // a text is applied.
            App->network->networkChat()->sendMessage(KChatMessage::createFromMe(chat->users(), html, isPublic),
                                                     isPublic ? CHATMSG_PUBLICMESSAGE : CHATMSG_PRIVATEMESSAGE);
        }
        report(chat ? QStringLiteral("raw sent") : QStringLiteral("raw failed"));
    }

    void shown(const QString& kind, const QString& name, const QString& text)
    {
        WChat* chat = page(kind, name);
        // The wait keeps the event loop running, so a message still on its way can arrive. The
        // search is in the history's HTML, so the text must be given as it is written there.
        const bool found = chat && QTest::qWaitFor([chat, &text] { return chat->history()->toHtml().contains(text); }, PeerSession::WAIT_MS);
        report(found ? QStringLiteral("shown yes") : QStringLiteral("shown no ") + encoded(chat ? chat->history()->toHtml() : QString()));
    }

    void forge(const QString& userName, int kind, const QString& fileName, const QString& path)
    {
        QFile file(fileName);
        // A file that cannot be opened and an empty one both leave the content empty, which fails
        // below.
        const QByteArray content = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        auto* contact = qobject_cast<KUserAccepted*>(App->network->users() ? App->network->users()->userFromName(userName) : nullptr);
        // Each of the two calls is given the full waiting time, so the answer can take longer than
        // one WAIT_MS.
        KUserConnection* computer = ContactFlooder::directLink(linkedComputer(contact, PeerSession::WAIT_MS), PeerSession::WAIT_MS);
        if (content.isEmpty() || !computer) {
            report(QStringLiteral("forge failed"));
            return;
        }
        // Kept in a member because it works on after this command: forged() reads its counts
        // later. The kind is cast from a plain number, so the caller must pass one that
        // HostileSource::Kind has.
        _forger = std::make_unique<HostileSource>(computer, content, path.split(u'/'), HostileSource::Kind(kind));
        report(QStringLiteral("forging"));
    }

    void forged()
    {
        // The four values are parted by spaces and known only by their order. "forged none" means
        // that no forge command has succeeded yet.
        report(_forger ? QStringLiteral("forged %1 %2 %3 %4")
                             .arg(_forger->asks())
                             .arg(_forger->forgedBytes())
                             .arg(int(_forger->stopped()))
                             .arg(_forger->errorTold())
                       : QStringLiteral("forged none"));
    }

    // Over a direct link to the contact's computer, this computer answers every ask for its
    // folder list with that many folders of such texts, and announces a change that often; or,
    // unasked, sends the pages of that list and notices unasked, as fast as the link takes them.
    void listFat(const QString& userName, int folders, int textLength, int everyMs, bool unasked)
    {
        auto* contact = qobject_cast<KUserAccepted*>(App->network->users() ? App->network->users()->userFromName(userName) : nullptr);
        KUserConnection* computer = ContactFlooder::directLink(linkedComputer(contact, PeerSession::WAIT_MS), PeerSession::WAIT_MS);
        if (computer)
            _lister = std::make_unique<HostileLister>(computer, HostileLister::Shape{folders, textLength, everyMs, unasked});
        report(_lister && _lister->linked() ? QStringLiteral("fatlists started") : QStringLiteral("fatlists failed"));
    }

    static void warn(int kinds, int count, const QString& text)
    {
        for (int kind = 0; kind < kinds; ++kind) {
            // Holds for all the warnings of one kind. With 2 kinds and a count of 3, six warnings
            // are logged, their numbers running from "0 0" to "1 2".
            const utils::LogRepeats::About about(kind);
            for (int n = 0; n < count; ++n)
                qCWarning(utils::log::debug).noquote() << text << kind << n;
        }
        report(QStringLiteral("warned"));
    }

    void quit()
    {
        // The source and the lister were made for a computer of the session and the page shows its
        // chats, so all three go before signOut().
        _forger.reset();
        _lister.reset();
        delete _page.data();
        signOut();
        report(QStringLiteral("bye"));
        // Makes exec() in runPeer() return 0. The report comes first, while the process is sure to
        // be there to send it.
        QCoreApplication::exit(0);
    }

    QSocketNotifier _input;
    QByteArray _pending;
    // Null before the first chat command, and again if the page is deleted by other means.
    QPointer<WChat> _page;
    std::unique_ptr<HostileSource> _forger;
    std::unique_ptr<HostileLister> _lister;
};
} // namespace

PeerSession::PeerSession() = default;

PeerSession::~PeerSession()
{
    if (_process.state() == QProcess::NotRunning)
        return;
    // The peer has not ended by itself. The wait lets the killed process finish before _process is
    // destroyed.
    _process.kill();
    _process.waitForFinished();
}

QString PeerSession::dataFolder() const
{
    // Lies below the folder that start() passes as XDG_DATA_HOME, so the two must change together.
    return _root.filePath(QStringLiteral("data/Brimvale/Quillmesh"));
}

bool PeerSession::start()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* folder : {"home", "config", "data", "cache", "runtime"})
        QDir().mkpath(_root.filePath(QString::fromLatin1(folder)));
    // The XDG rules ask for a runtime folder that only its owner can enter, and Qt warns about
    // other permissions.
    QFile::setPermissions(_root.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert(QStringLiteral("HOME"), _root.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), _root.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), _root.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), _root.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), _root.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("TMPDIR"), _root.path());
    // Lets the peer show its widgets without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Without this address D-Bus clients look for a socket in XDG_RUNTIME_DIR, which is now the
    // peer's own folder, so the desktop's session bus is not reached.
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.insert(QString::fromLatin1(PEER_VARIABLE), QStringLiteral("1"));
    _process.setProcessEnvironment(environment);
    _process.setWorkingDirectory(_root.path());
    // The peer's own log stays out of the way; its reports come on standard output.
    _process.setStandardErrorFile(_root.filePath(QStringLiteral("peer.log")));
    // A test that crashes must not leave its peer running.
    _process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    QObject::connect(&_process, &QProcess::readyReadStandardOutput, &_process, [this] { readLines(); });
    // Starts the same program without arguments; the variable set above is what tells the child
    // that it is the peer.
    _process.start(QCoreApplication::applicationFilePath(), {});
    // Tells only that the process runs. Commands may be sent at once, as they wait in the pipe
    // until the peer reads them.
    return _process.waitForStarted(WAIT_MS);
}

void PeerSession::readLines()
{
    _partial += _process.readAllStandardOutput();
    qsizetype end;
    while ((end = _partial.indexOf('\n')) >= 0) {
        const QByteArray line = _partial.left(end);
        _partial.remove(0, end + 1);
        // The mark is looked for anywhere in the line, because other output without a line break
        // may stand before it. Lines without the mark are dropped.
        const qsizetype start = line.indexOf(REPORT);
        if (start >= 0)
            _lines.append(QString::fromUtf8(line.mid(start + REPORT.size())));
    }
}

void PeerSession::send(const QString& line)
{
    // QProcess buffers the bytes and writes them when events are handled, as during the wait in
    // waitFor().
    _process.write(line.toUtf8() + '\n');
}

bool PeerSession::waitFor(const QString& prefix, QString* rest, int timeoutMs)
{
    return QTest::qWaitFor(
        [&] {
            // Takes the first matching line and leaves the others in their order: with "connected
            // Ann" and "said" waiting, the prefix "said" takes the second and keeps the first. An
            // empty prefix matches any line. When the time runs out, rest is left as it was.
            for (qsizetype i = 0; i < _lines.size(); ++i) {
                if (_lines.at(i).startsWith(prefix)) {
                    const QString line = _lines.takeAt(i);
                    if (rest)
                        *rest = line.mid(prefix.size());
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
}

bool PeerSession::open(const QString& userName, const QString& password)
{
    send(QStringLiteral("open %1 %2").arg(userName, password));
    // Events of an earlier session may still wait to be read: they are passed over.
    QString answer;
    // Each line taken starts a new wait, so the time limit counts from the last line and not from
    // the command.
    while (waitFor(QString(), &answer)) {
        if (answer == QLatin1String("opened") || answer.startsWith(QLatin1String("failed")))
            return answer == QLatin1String("opened");
    }
    return false;
}

QStringList PeerSession::folders()
{
    send(QStringLiteral("folders"));
    QString names;
    // Without an answer the names stay empty, which looks the same as a peer with no folders. The
    // names are split at "|", so none may contain it.
    waitFor(QStringLiteral("folders "), &names);
    return names.split(u'|', Qt::SkipEmptyParts);
}

QStringList PeerSession::contactFolders(const QString& userName)
{
    send(QStringLiteral("contactfolders ") + userName);
    QString names;
    waitFor(QStringLiteral("contactfolders "), &names);
    return names.split(u'|', Qt::SkipEmptyParts);
}

bool PeerSession::say(const QString& kind, const QString& name, const QString& html)
{
    send(QStringLiteral("say %1 %2 %3").arg(kind, name, encoded(html)));
    QString answer;
    // The prefix "sa" fits both answers: "said" leaves "id", and "say failed" leaves "y failed",
    // so a failure is known at once and not only when the time runs out.
    return waitFor(QStringLiteral("sa"), &answer) && answer == QLatin1String("id");
}

bool PeerSession::sendRaw(const QString& kind, const QString& name, const QString& html)
{
    send(QStringLiteral("raw %1 %2 %3").arg(kind, name, encoded(html)));
    QString answer;
    return waitFor(QStringLiteral("raw "), &answer) && answer == QLatin1String("sent");
}

QString PeerSession::shown(const QString& kind, const QString& name, const QString& text)
{
    send(QStringLiteral("shown %1 %2 %3").arg(kind, name, encoded(text)));
    QString answer;
    // The peer may itself spend WAIT_MS looking for the text before it answers, so the test waits
    // twice as long.
    if (!waitFor(QStringLiteral("shown "), &answer, 2 * WAIT_MS))
        return QStringLiteral("no answer");
    // An empty result means that the text was found. A miss returns "no " and the history's HTML,
    // so it is not empty even when the peer has no such chat.
    return answer == QLatin1String("yes") ? QString() : decoded(answer);
}

bool PeerSession::warn(int kinds, int count, const QString& text)
{
    // The text is not encoded and the peer takes a single word, so it must hold no space.
    send(QStringLiteral("warn %1 %2 %3").arg(kinds).arg(count).arg(text));
    return waitFor(QStringLiteral("warned"));
}

bool PeerSession::quit()
{
    // Success needs the report, the end of the process and an end that was not a crash; the exit
    // code is not looked at.
    send(QStringLiteral("quit"));
    // Once "bye" is read the process may have ended already, and waiting for an ended process
    // fails.
    return waitFor(QStringLiteral("bye"))
        && (_process.state() == QProcess::NotRunning || _process.waitForFinished(WAIT_MS))
        && _process.exitStatus() == QProcess::NormalExit;
}

bool PeerSession::isPeerProcess()
{
    return qEnvironmentVariableIsSet(PEER_VARIABLE.constData());
}

int PeerSession::runPeer()
{
    // Needs an application object already made, since the notifier inside works through its event
    // loop.
    PeerDriver driver;
    return QCoreApplication::exec();
}
} // namespace testsupport
