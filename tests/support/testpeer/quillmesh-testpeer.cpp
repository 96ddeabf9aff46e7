// quillmesh-testpeer: one signed-in user of the real session code, without a window, for the
// end-to-end tests and the benchmarks. It shares folders, downloads files from contacts and
// reports on standard output:
//   listening=PORT             once signed in (its peer listening port)
//   resumed NAME BYTES         a download taken up again from its state file
//   taken-up NAME              right after sign-in, before "listening=": each file download the
//                              take-up of the download folder's state files restored
//   state NAME TEXT            each state change of a download
//   source-state NAME CONTACT TEXT  each state change of one of its sources
//   link NAME CONTACT direct|relay  the link a source receives over, when it starts receiving and
//                              once the download is complete
//   progress NAME DONE/SIZE    at most once a second per running download
//   source NAME CONTACT BYTES  once a download is complete: what each of its sources brought
//   left NAME CONTACT OFFSET   a source stopped receiving before the file was complete, at OFFSET
//   retaken NAME CONTACT MS    the byte at that OFFSET came in, from another source, MS later
//   complete NAME              a download is whole and written
//   held NAME LINK             a new download waits for a direct link (--wait-direct) while the
//                              contact's computer is linked otherwise
//   push-state NAME TEXT       each state change of a push upload
//   pushed NAME                a push upload is complete
//   receive-state NAME TEXT    each state change of a file a contact pushes here
//   received NAME              a file a contact pushed here is whole and written
//   peak-rss KIB               at the end: the most memory the process held (since the last
//                              "mark", below, when one was given)
//   file-state NAME MS TEXT    with --timeline: each state change of a file of a folder download,
//                              at MS milliseconds after the download started
//   listing NAME               a folder download asks the contact for the folder's listing
//   longest-turn USEC          with --watch-turns, before signing out: the longest stretch the GUI
//                              thread spent away from its event loop while downloads ran
//   longest-turn-cpu USEC      then the most processor time the GUI thread spent in one turn
//   longest-turn-held TEXT     and what that turn held: its costliest kinds of event, each
//                              "RECEIVER/EVENT xCOUNT USEC", separated by "; "
//   longest-turn-window FROM TO  and when that turn began and ended, in nanoseconds of the
//                              system's monotonic clock (perf record -k CLOCK_MONOTONIC samples
//                              on the same clock: perf script --time FROM.s,TO.s shows the turn)
//   dialled CONTACT answered MS  its own direct dial of a contact's computer was answered, MS
//                              milliseconds after the connection came up ("closed MS": it was
//                              closed or refused unanswered)
//   unread TEXT                with --strict: a message came on its own dial before the answer to
//                              its identification and was not read; TEXT is the log line saying so
//   shared COUNT MS            once signed in, before "listening=": COUNT folders of --share and
//                              --share-writable were shared, in MS milliseconds
//   rescanned NAME N BYTES     with --show-rescans: each rescan that changed my folder NAME, once
//                              applied; it then holds N nodes and BYTES in its files ("rescanned NAME
//                              gone": its source went)
// After the password, standard input takes commands, one a line, for load measurements:
//   mark                       -> "marked RSS": the peak of resident memory (in KiB, RSS now) and
//                              the longest turn of the main thread are taken again from now
//   measure                    -> "measured PEAK LONGEST": since the last mark, the most resident
//                              memory in KiB and the longest the main thread was away from its
//                              event loop, in milliseconds; the answer itself shows the thread free
//   download CONTACT:FOLDER/SUB/FILE DIR  a further download, reported as those of --download;
//                              a peer started without --download or --push stays signed in when
//                              the downloads asked for here are complete; either word may be given
//                              in double quotes, to hold blanks (\" and \\ within stand for a
//                              quote and a backslash)
//   nodes CONTACT              -> "nodes CONTACT N": the nodes my mirror of the contact's shares
//                              holds below the contact's computers; the answer shows the thread free
//   listings                   -> "listings KIB RSS": what all contacts' listings hold, as their
//                              budget counts it, and the resident memory now, both in KiB
//   spent CONTACT              -> "spent CONTACT NS": the processor time the contact's listings and
//                              notices were counted for so far, in nanoseconds (-1: no such contact)
//   delete NAME                -> "deleted NAME yes": the user deletes the download of the file of
//                              that name from a folder download ("deleted NAME no" when there is
//                              none that is not complete)
//   row NAME                   -> "row NAME STATE: ACTIONS": the transfers page's row of the download
//                              of that name, its state text and the names of the actions it
//                              offers, comma-separated ("row NAME none" when there is none)
//   max-downloads N            -> "max-downloads N": the user sets the downloads' limit to N while
//                              the transfers run
//   upload-limit KIB           -> "upload-limit KIB": the user sets the upload speed limit to KIB
//                              KiB a second (0: none) while the transfers run
// It exits 0 once every download is complete, and non-zero with a message on a refusal or failure.
//
//   quillmesh-testpeer --user NAME [--share DIR]... [--download CONTACT:FOLDER/SUB/FILE --to DIR]...
//                      [--relay-only] [--wait-direct] [--upload-limit KIB]
//                      [--share-writable DIR[:QUOTA]]... [--push FILE --into CONTACT:FOLDER/SUB]...
//                      [--folder-password FOLDER:PASSWORD]...
//                      [--watch-turns] [--show-transfers] [--timeline] [--show-rescans]
//                      [--max-downloads-per-user N] [--max-uploads N] [--max-uploads-per-user N]
//                      [--strict] [--version-form VERSION] [--connection-id ID] [--closed-port]
//                      [--private-ip ADDRESS] [--stall-ms MS] [--block-timeout-ms MS] [--as-link]
//                      [--unwatched-rescan-ms MS] [--listing-budget KIB] [--relist-wait-ms MS]
//   (a download path that ends with "/" names a folder: the whole tree comes into DIR/SUB, and the
//   reports name the folder; --share-writable shares DIR for writing, with a quota in bytes when
//   given; --push sends FILE into the contact's folder and, started again, takes up the saved push;
//   --wait-direct starts a new download, of a file or a folder, or a new push only once the
//   contact's computer is linked directly, so that a measurement of the direct link does not begin
//   on the relay;
//   --folder-password protects my shared folder named FOLDER with PASSWORD, and new downloads from
//   a contact's folder of that name send it)
//   --show-transfers keeps the transfers page open (offscreen) while the downloads run; the --max
//   options set the options' limits of that name;
//   --strict does only what the protocol makes a peer do: on its own dial it reads nothing before
//   the answer to its identification, it answers every request over the link the request came on,
//   it takes every dial at once, and an upload that its upload limit leaves waiting at a new second
//   resumes only on its link's next readiness or its contact's next ask;
//   --version-form speaks the protocol of that older version of the client (3.08.010, 3.06.000);
//   --connection-id names this computer from now on (one of a client that knows one computer per
//   user goes by the placeholder of its user id);
//   --closed-port: nobody reaches this computer directly, as behind a router that forwards nothing,
//   but it dials others;
//   --stall-ms shortens the time within which a transfer must move its floor of progress (32 KiB in
//   30 s) to keep what it holds: a push its room in the folder's quota, an upload its slot;
//   --block-timeout-ms shortens the time after which a download source that received nothing asks
//   again, 8 s;
//   --as-link makes each new file download, of --download or of the "download" command, as the
//   program makes one from a link: into the download's folder, without the file's size, date or
//   folder password (size and date come with the contact's first answer), where it is otherwise
//   made with the size and date of its folder's listing;
//   --unwatched-rescan-ms shortens the time after which the directories of my folders that are not
//   watched (past half of the user's inotify watches, or refused by the system) are rescanned,
//   5 minutes;
//   --listing-budget sets what one contact's listings may make this computer hold (all contacts'
//   together twice that), --relist-wait-ms the first wait before a contact's folder list that was
//   not taken whole is asked for again on this computer's own, 4 s, twice as long after each drop)
//   (the password is the first line of standard input; --upload-limit turns on the options' upload
//   speed limit at KIB KiB a second, at most 1024, so that a test can make a download last)
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QSettings>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>
#include <QLoggingCategory>
#include <QMetaEnum>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>

#include "KActionList.h"
#include "KConnectionShare.h"
#include "KDirectoryWatcher.h"
#include "KListingBudget.h"
#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkListen.h"
#include "KNetworkServer.h"
#include "KNetworkTraffic.h"
#include "KSharePath.h"
#include "KSharedDirectory.h"
#include "KSharedFile.h"
#include "KSharedFolderMe.h"
#include "KTrafficDownloadBlocks.h"
#include "KTrafficDownloadDirectory.h"
#include "KTrafficDownloadFile.h"
#include "KTrafficDownloadFileFromUpload.h"
#include "KTrafficDownloadSource.h"
#include "KTrafficPace.h"
#include "KTrafficUserUpload.h"
#include "KUserAccepted.h"
#include "KUserAcceptedList.h"
#include "KUserAddress.h"
#include "KUserList.h"
#include "KUserShare.h"
#include "PeerSupport.h"
#include "utils/cpuTime.h"
#include "views/WTraffics.h"
#include "net/KUserConnection.h"
#include "net/KUserConnectionList.h"
#include "net/connectionId.h"

namespace {
// The reports; the log goes to standard error.
FILE* reports = stdout;
// How long a download waits for the listing of its file's folder.
constexpr int LISTING_WAIT_MS = 5000;

void say(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), reports);
    std::fflush(reports);
}

// The nodes below a node, at any depth.
qint64 nodesBelow(const KSharedItem* node)
{
    qint64 count = 0;
    for (const KSharedItem* child : node->children())
        count += 1 + nodesBelow(child);
    return count;
}

int fail(const QString& message)
{
    say(QStringLiteral("failed ") + message);
    std::fprintf(stderr, "quillmesh-testpeer: %s\n", qPrintable(message));
    return 2;
}

// "CONTACT:NAME/NAME/..." as given to --download and --into: false when no contact is named.
bool splitContactPath(const QString& text, QString* contact, QStringList* names)
{
    const qsizetype colon = text.indexOf(u':');
    *contact = text.left(colon);
    *names = text.mid(colon + 1).split(u'/', Qt::SkipEmptyParts);
    return colon > 0;
}

struct Wanted {
    QString contact;
    QStringList names; // folder, then the names below it
    QString folder;    // where the file goes
    bool isFolder = false;
    QPointer<KTrafficDownloadFile> download;
    QPointer<KTrafficDownloadDirectory> directory;
    qint64 lastProgress = -1;
    bool held = false;
    bool done = false;
    // When the listing of the file's folder was asked for.
    QElapsedTimer listingAsked;
};

// The first word of a command's text, up to the first blank, into word, and what follows that
// blank into rest. A word that begins with a double quote runs to the closing one, blanks included,
// and \" and \\ within it stand for a quote and a backslash. False when the quote is not closed or
// the word's end is not the text's end or a blank.
bool takeWord(const QString& text, QString* word, QString* rest)
{
    word->clear();
    if (!text.startsWith(u'"')) {
        *word = text.section(u' ', 0, 0);
        *rest = text.section(u' ', 1);
        return true;
    }
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\\' && i + 1 < text.size() && (text.at(i + 1) == u'"' || text.at(i + 1) == u'\\')) {
            *word += text.at(++i);
        } else if (c == u'"') {
            if (i + 1 < text.size() && text.at(i + 1) != u' ')
                return false;
            *rest = text.mid(i + 2);
            return true;
        } else {
            *word += c;
        }
    }
    return false;
}

// The rest of a command's text as one word: as it is, or without its quotes when it is quoted.
bool unquoted(QString* text)
{
    if (!text->startsWith(u'"'))
        return true;
    QString word;
    QString rest;
    if (!takeWord(*text, &word, &rest) || !rest.isEmpty())
        return false;
    *text = word;
    return true;
}

// A download as --download and --to give it: false when it names no contact or too little; its
// folder is made.
bool wantedFrom(const QString& path, const QString& folder, Wanted* w)
{
    const bool named = splitContactPath(path, &w->contact, &w->names);
    w->isFolder = path.endsWith(u'/');
    w->folder = QDir(folder).absolutePath();
    if (!named || w->names.size() < (w->isFolder ? 1 : 2))
        return false;
    QDir().mkpath(w->folder);
    return true;
}

// The passwords of folders, mine or a contact's, by folder name (--folder-password).
QMap<QString, QString> folderPasswords;

struct Push {
    QString file;
    QString contact;
    QStringList names; // folder, then the names below it
    QPointer<KTrafficUserUpload> upload;
    qint64 lastProgress = -1;
    bool done = false;
};

// What the session logs of a message it left unread is reported too.
QtMessageHandler logHandler = nullptr;

void reportUnread(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.startsWith(QLatin1String("CNX_RCVD_ERR unread")))
        say(QStringLiteral("unread ") + text);
    logHandler(type, context, text);
}

// Never tries a direct link: the contacts' computers are known by no address of their own, so
// every link goes through the relay.
void forgetDirectAddresses()
{
    // Closed, the session's users are gone or going.
    if (!App->network || KNetwork::state() == NETWORK_CLOSED || !App->network->users())
        return;
    for (KUserAccepted* contact : App->network->users()->acceptedList()->users()) {
        for (KUserConnection* computer : contact->connections()->connections()) {
            KUserAddress address = computer->address();
            if (address._publicIp.isNull() && address._privateIp.isNull())
                continue;
            address._publicIp = QHostAddress();
            address._privateIp = QHostAddress();
            computer->setAddress(address, computer->channel(), computer->platform());
        }
    }
}

// The relay tells a computer's addresses with each link it announces, and a computer linked through
// the relay is dialled directly on the next attempt, on a timer or on a presence message: the
// addresses are forgotten before each timer, socket read or queued call is handled, so that no
// attempt ever finds one. Events sent from within a call (an object's children going, say) are
// left alone: the objects read here may be half destroyed then.
class DirectAddressForgetter : public QObject {
public:
    explicit DirectAddressForgetter(QObject* parent)
        : QObject(parent)
    {
        forgetDirectAddresses();
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Timer:
        case QEvent::SockAct:
        case QEvent::MetaCall:
            forgetDirectAddresses();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

QString linkOf(const KUserConnection* computer)
{
    const int method = computer ? computer->connectionMethod() : 0;
    return method == 1 ? QStringLiteral("direct") : method == 2 ? QStringLiteral("relay") : QStringLiteral("none");
}

KUserAccepted* contactNamed(const QString& name)
{
    for (KUserAccepted* user : App->network->users()->acceptedList()->users()) {
        if (user->name().compare(name, Qt::CaseInsensitive) == 0)
            return user;
    }
    return nullptr;
}

// The computer the contact is signed in on now: the contact may have others, long gone.
KUserConnection* connectedComputer(const KUserAccepted* contact)
{
    for (KUserConnection* each : contact->connections()->connections()) {
        if (each->isConnected())
            return each;
    }
    return nullptr;
}

// Two backslashes, the user, the computer's connection id and the names.
QString sharePathText(const KUserAccepted* contact, const KUserConnection* computer, const QStringList& names)
{
    return QStringLiteral("\\\\%1\\%2\\%3")
        .arg(contact->name(), proto::marshallULID(computer->connectionId()), names.join(u'\\'));
}

// The node of a contact's folder, or of a folder below it, that a listing is to fill: the names the
// contact has not listed yet get placeholder nodes, also below a shared folder listed already.
void placeNode(const KUserAccepted* contact, const KUserConnection* computer, const QStringList& names)
{
    KSharedItem* node = KSharePath(sharePathText(contact, computer, names.mid(0, 1)), computer).create();
    for (const QString& name : names.mid(1)) {
        if (!node)
            return;
        KSharedItem* child = node->searchChild(name);
        if (!child) {
            child = new KSharedDirectory(name, false, -1);
            child->setSharedFolder(node->sharedFolder());
            node->addChild(child);
        }
        node = child;
    }
}

// Processor time of the calling thread, in microseconds: what a stretch of work cost it, whatever
// else the machine ran meanwhile.
qint64 threadCpuMicroseconds()
{
    return utils::threadCpuNs() / 1000;
}

qint64 monotonicNanoseconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The application with every event that the GUI thread's event loop delivers timed in processor
// time, while a turn watch asks for it: what a long turn held, event by event (events sent from
// within a handler count with that handler).
class TimedApp : public KMain {
public:
    struct Handled {
        const QMetaObject* receiver;
        QEvent::Type type;
        qint64 cpu;
    };

    TimedApp(int& argc, char** argv)
        : KMain(argc, argv)
    {
    }

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (!timing || _depth > 0 || QThread::currentThread() != thread())
            return KMain::notify(receiver, event);
        // Read before the delivery, which may delete the receiver.
        const Handled handled{receiver->metaObject(), event->type(), threadCpuMicroseconds()};
        ++_depth;
        const bool result = KMain::notify(receiver, event);
        --_depth;
        events.append({handled.receiver, handled.type, threadCpuMicroseconds() - handled.cpu});
        return result;
    }

    bool timing = false;
    // The events handled since a turn watch last took them.
    QList<Handled> events;

private:
    int _depth = 0;
};

// The GUI thread's longest turn: a precise 1 ms timer on that thread notes how long it waited
// beyond its interval, which is how long the thread was busy elsewhere, or waited for a core on a
// busy machine. With the events of a timed application it also keeps the turn that took the most
// processor time, and what that turn held.
class TurnWatch : public QObject {
public:
    explicit TurnWatch(TimedApp* timed = nullptr)
        : _timed(timed)
    {
        _timer.setTimerType(Qt::PreciseTimer);
        connect(&_timer, &QTimer::timeout, this, [this] { tick(); });
    }
    void start()
    {
        if (!_timer.isActive())
            restart();
    }
    // The longest turn is taken again from now.
    void restart()
    {
        _clock.start();
        _last = 0;
        _longest = 0;
        _lastCpu = threadCpuMicroseconds();
        _lastMonotonic = monotonicNanoseconds();
        _longestCpu = 0;
        _longestCpuWindow = {};
        _held.clear();
        if (_timed) {
            _timed->timing = true;
            _timed->events.clear();
        }
        _timer.start(1);
    }
    qint64 longestMicroseconds() const { return _longest; }
    qint64 longestCpuMicroseconds() const { return _longestCpu; }
    // When the turn that took the most processor time began and ended, on the system's monotonic
    // clock in nanoseconds: a profiler's samples of that stretch show what it did.
    QPair<qint64, qint64> longestCpuWindow() const { return _longestCpuWindow; }
    // The costliest kinds of event of the turn that took the most processor time, the costliest
    // first: "RECEIVER/EVENT xCOUNT USEC", separated by "; ".
    QString held() const { return _held; }

private:
    void tick()
    {
        const qint64 now = _clock.nsecsElapsed() / 1000;
        _longest = qMax(_longest, now - _last - INTERVAL_US);
        _last = now;
        const qint64 cpu = threadCpuMicroseconds();
        const qint64 monotonic = monotonicNanoseconds();
        if (_timed && cpu - _lastCpu > _longestCpu) {
            _longestCpu = cpu - _lastCpu;
            _held = describe(_timed->events);
            _longestCpuWindow = {_lastMonotonic, monotonic};
        }
        _lastCpu = cpu;
        _lastMonotonic = monotonic;
        if (_timed)
            _timed->events.clear();
    }

    static QString describe(const QList<TimedApp::Handled>& events)
    {
        struct Kind {
            const QMetaObject* receiver;
            QEvent::Type type;
            int count;
            qint64 cpu;
        };
        QList<Kind> kinds;
        for (const TimedApp::Handled& event : events) {
            auto same = std::find_if(kinds.begin(), kinds.end(), [&](const Kind& kind) {
                return kind.receiver == event.receiver && kind.type == event.type;
            });
            if (same == kinds.end())
                kinds.append({event.receiver, event.type, 1, event.cpu});
            else
                ++same->count, same->cpu += event.cpu;
        }
        std::sort(kinds.begin(), kinds.end(), [](const Kind& a, const Kind& b) { return a.cpu > b.cpu; });
        const QMetaEnum types = QMetaEnum::fromType<QEvent::Type>();
        QStringList parts;
        for (const Kind& kind : kinds.mid(0, KINDS_SHOWN)) {
            const char* type = types.valueToKey(kind.type);
            parts << QStringLiteral("%1/%2 x%3 %4")
                         .arg(QLatin1String(kind.receiver->className()),
                              type ? QLatin1String(type) : QLatin1String(QByteArray::number(int(kind.type))))
                         .arg(kind.count)
                         .arg(kind.cpu);
        }
        return parts.join(QStringLiteral("; "));
    }

    static constexpr qint64 INTERVAL_US = 1000;
    static constexpr int KINDS_SHOWN = 4;
    TimedApp* _timed;
    QTimer _timer;
    QElapsedTimer _clock;
    qint64 _last = 0;
    qint64 _longest = 0;
    qint64 _lastCpu = 0;
    qint64 _longestCpu = 0;
    qint64 _lastMonotonic = 0;
    QPair<qint64, qint64> _longestCpuWindow;
    QString _held;
};

// The value of a "/proc/self/status" line, in KiB.
qint64 statusKib(const QByteArray& key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Answers the load measurement commands of standard input. The main thread's turns are watched
// only once a measurement was asked for.
class LoadProbe : public QObject {
public:
    LoadProbe(std::function<void(const QString&)> download, std::function<void(const QString&)> deleteFile,
              std::function<void(const QString&)> row)
        : _input(STDIN_FILENO, QSocketNotifier::Read)
        , _download(std::move(download))
        , _deleteFile(std::move(deleteFile))
        , _row(std::move(row))
    {
        connect(&_input, &QSocketNotifier::activated, this, [this] { read(); });
    }

private:
    void read()
    {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            _input.setEnabled(false);
            return;
        }
        _partial.append(buffer, got);
        qsizetype end;
        while ((end = _partial.indexOf('\n')) >= 0) {
            const QByteArray command = _partial.left(end).trimmed();
            _partial.remove(0, end + 1);
            if (command == "mark")
                mark();
            else if (command == "measure")
                measure();
            else if (command.startsWith("download "))
                _download(QString::fromUtf8(command.mid(9)));
            else if (command.startsWith("nodes "))
                countNodes(QString::fromUtf8(command.mid(6)));
            else if (command == "listings")
                say(QStringLiteral("listings %1 %2").arg(KListingBudget::totalUsed() / 1024).arg(statusKib("VmRSS:")));
            else if (command.startsWith("spent "))
                spent(QString::fromUtf8(command.mid(6)));
            else if (command.startsWith("delete "))
                _deleteFile(QString::fromUtf8(command.mid(7)));
            else if (command.startsWith("row "))
                _row(QString::fromUtf8(command.mid(4)));
            else if (command.startsWith("max-downloads "))
                setMaxDownloads(command.mid(14).toInt());
            else if (command.startsWith("upload-limit "))
                setUploadLimit(command.mid(13).toInt());
        }
    }

    static void setUploadLimit(int kib)
    {
        KNetworkTraffic* traffic = App->network->networkTraffic();
        _TNetworkTrafficSettings options = traffic->settings();
        options.limitUploadSpeed = kib > 0;
        options.limitUploadSpeedWhileIdle = kib > 0;
        if (kib > 0)
            options.uploadSpeedLimit = kib;
        traffic->setSettings(options);
        say(QStringLiteral("upload-limit %1").arg(kib));
    }

    // As the user lowers or raises the option while transfers run.
    static void setMaxDownloads(int count)
    {
        KNetworkTraffic* traffic = App->network->networkTraffic();
        _TNetworkTrafficSettings options = traffic->settings();
        options.maxDownloads = count;
        traffic->setSettings(options);
        say(QStringLiteral("max-downloads %1").arg(traffic->maxDownloads()));
    }

    void mark()
    {
        // Writing 5 starts the peak of resident memory again from what the process holds now.
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        clear.close();
        _turns.restart();
        say(QStringLiteral("marked %1").arg(statusKib("VmRSS:")));
    }

    void measure()
    {
        say(QStringLiteral("measured %1 %2").arg(statusKib("VmHWM:")).arg(_turns.longestMicroseconds() / 1000));
    }

    void spent(const QString& name)
    {
        KUserAccepted* contact = contactNamed(name);
        say(QStringLiteral("spent %1 %2").arg(name).arg(contact ? contact->listingBudget().spentNs() : -1));
    }

    void countNodes(const QString& name)
    {
        qint64 count = 0;
        if (const KUserAccepted* contact = contactNamed(name)) {
            for (const KSharedItem* computer : contact->userShare()->children())
                count += nodesBelow(computer);
        }
        say(QStringLiteral("nodes %1 %2").arg(name).arg(count));
    }

    QSocketNotifier _input;
    std::function<void(const QString&)> _download;
    std::function<void(const QString&)> _deleteFile;
    std::function<void(const QString&)> _row;
    QByteArray _partial;
    TurnWatch _turns;
};

class TestPeer : public QObject {
public:
    TestPeer(QList<Wanted> wanted, QList<Push> pushes, bool waitDirect, bool watchTurns, bool timeline, bool asLink)
        : _wanted(std::move(wanted))
        , _pushes(std::move(pushes))
        , _waitDirect(waitDirect)
        , _watchTurns(watchTurns)
        , _timeline(timeline)
        , _asLink(asLink)
        , _endsWhenDone(!_wanted.isEmpty() || !_pushes.isEmpty())
        , _turns(static_cast<TimedApp*>(QCoreApplication::instance()))
    {
        connect(&_tick, &QTimer::timeout, this, [this] { step(); });
        _tick.start(STARTING_TICK_MS);
        watchDials();
        // Files pushed here by contacts.
        KNetworkTraffic* traffic = App->network->networkTraffic();
        connect(traffic, &KNetworkTraffic::trafficItemAdded, this, [](KTrafficItem* item) {
            // Also a folder taken up at sign-in, which would ask for the listing as it is made.
            if (auto* directory = qobject_cast<KTrafficDownloadDirectory*>(item)) {
                connect(directory, &KTrafficDownloadDirectory::listingRequested, directory, [directory] {
                    say(QStringLiteral("listing ") + QFileInfo(directory->localFolder()).fileName());
                });
                return;
            }
            auto* received = qobject_cast<KTrafficDownloadFileFromUpload*>(item);
            if (!received)
                return;
            const QString name = received->sharePath().parsed();
            connect(received, &KTrafficItem::stateChanged, received, [received, name] {
                say(QStringLiteral("receive-state %1 %2").arg(name, received->stateString()));
                if (received->isCompleted())
                    say(QStringLiteral("received ") + name);
            });
        });
    }

    int exitCode = 0;

    // A download asked for on standard input: "CONTACT:FOLDER/SUB/FILE DIR", either in double
    // quotes when it holds a blank.
    void addDownload(const QString& line)
    {
        Wanted w;
        QString path;
        QString folder;
        if (takeWord(line, &path, &folder) && unquoted(&folder) && wantedFrom(path, folder, &w))
            _wanted.append(w);
        else
            say(QStringLiteral("failed bad download ") + line);
    }

    // The user deletes the unfinished download of a file of that name from a folder download.
    void deleteFile(const QString& name)
    {
        for (const Wanted& w : std::as_const(_wanted)) {
            if (!w.directory)
                continue;
            for (KTrafficDownloadFile* file : w.directory->downloads()) {
                if (!file->isCompleted() && QFileInfo(file->targetPath()).fileName() == name) {
                    file->deleteByUser();
                    say(QStringLiteral("deleted %1 yes").arg(name));
                    return;
                }
            }
        }
        say(QStringLiteral("deleted %1 no").arg(name));
    }

    // The row of the download of that name on the transfers page: its state and its actions.
    void row(const QString& name) const
    {
        for (const Wanted& w : _wanted) {
            const KTrafficItem* item = w.download ? static_cast<KTrafficItem*>(w.download) : w.directory;
            if (!item || w.names.last() != name)
                continue;
            QStringList actions;
            for (const int id : item->actions())
                actions << KActionList::actionName(id);
            say(QStringLiteral("row %1 %2: %3").arg(name, item->stateString(), actions.join(u',')));
            return;
        }
        say(QStringLiteral("row %1 none").arg(name));
    }

    void showTransfers()
    {
        _page = std::make_unique<WTraffics>(nullptr);
        _page->resize(1000, 700);
        _page->show();
    }

private:
    // The dials of every computer known so far: their answers are reported, and so is the end of
    // every direct link.
    void watchDials()
    {
        for (KUserAccepted* contact : App->network->users()->acceptedList()->users()) {
            for (KUserConnection* computer : contact->connections()->connections()) {
                net::Connection* link = computer->direct();
                if (link->property("dialWatched").toBool())
                    continue;
                link->setProperty("dialWatched", true);
                auto* upSince = new QElapsedTimer;
                connect(link, &QObject::destroyed, [upSince] { delete upSince; });
                connect(link, &net::Connection::stateChanged, this,
                        [name = contact->name(), upSince](net::ConnectionState now, net::ConnectionState before) {
                            if (now == net::ConnectionState::negotiating)
                                upSince->start();
                            else if (before == net::ConnectionState::negotiating)
                                say(QStringLiteral("dialled %1 %2 %3")
                                        .arg(name, now == net::ConnectionState::connected ? QStringLiteral("answered")
                                                                                          : QStringLiteral("closed"))
                                        .arg(upSince->elapsed()));
                            if (before == net::ConnectionState::connected)
                                say(QStringLiteral("unlinked ") + name);
                        });
            }
        }
    }

    void step()
    {
        watchDials();
        bool allDone = true;
        bool starting = false;
        for (Wanted& w : _wanted) {
            if (w.done)
                continue;
            allDone = false;
            if (!w.download && !w.directory && !start(w)) {
                starting = starting || !w.done;
                continue;
            }
            if (_watchTurns)
                _turns.start();
            if (!_started.isValid())
                _started.start();
            const KTrafficItem* item = w.download ? static_cast<KTrafficItem*>(w.download) : w.directory;
            if (!item)
                continue;
            const qint64 done = item->sizeTransfered();
            if (done != w.lastProgress && _progressClock.isValid() && _progressClock.elapsed() < 1000)
                continue;
            if (done != w.lastProgress) {
                w.lastProgress = done;
                say(QStringLiteral("progress %1 %2/%3").arg(w.names.last()).arg(done).arg(item->size()));
            }
        }
        for (Push& p : _pushes) {
            if (p.done)
                continue;
            allDone = false;
            if (!p.upload && !startPush(p)) {
                starting = starting || !p.done;
                continue;
            }
            const qint64 done = p.upload->sizeTransfered();
            if (done != p.lastProgress && (!_progressClock.isValid() || _progressClock.elapsed() >= 1000)) {
                p.lastProgress = done;
                say(QStringLiteral("progress %1 %2/%3").arg(QFileInfo(p.file).fileName()).arg(done).arg(p.upload->size()));
            }
        }
        if (!_progressClock.isValid() || _progressClock.elapsed() >= 1000)
            _progressClock.start();
        // A transfer starts as soon as what it waits for is here (the contact's computer, the
        // listing that gives a file's size), as the user's click would: the time a transfer takes
        // from the sign-in is then the program's, not this loop's.
        const int interval = starting ? STARTING_TICK_MS : REPORTING_TICK_MS;
        if (_tick.interval() != interval)
            _tick.setInterval(interval);
        if (allDone && _endsWhenDone)
            finish(exitCode);
    }

    // The download of one wanted file: taken up from its state file, or started anew once the
    // contact's computer is known.
    bool start(Wanted& w)
    {
        KNetworkTraffic* traffic = App->network->networkTraffic();
        KUserAccepted* contact = contactNamed(w.contact);
        if (!contact) {
            exitCode = fail(QStringLiteral("%1 is not a contact").arg(w.contact));
            w.done = true;
            return false;
        }
        KUserConnection* computer = connectedComputer(contact);
        if (w.isFolder)
            return startFolder(w, contact, computer);
        const QString target = QDir(w.folder).filePath(w.names.last());
        const QString statePath = target + KTrafficDownloadFile::STATE_SUFFIX;
        if (QFileInfo::exists(statePath)) {
            traffic->downloadItemFromStateFile(statePath);
            if (KTrafficDownloadFile* restored = traffic->downloadFromStatePath(statePath)) {
                say(QStringLiteral("resumed %1 %2").arg(w.names.last()).arg(restored->sizeTransfered()));
                follow(w, restored);
                return true;
            }
        } else if (QFileInfo::exists(target)) {
            say(QStringLiteral("complete ") + w.names.last());
            w.done = true;
            return true;
        }
        if (!linkedAsWanted(w, computer))
            return false;
        const QString text = sharePathText(contact, computer, w.names);
        if (_asLink)
            return startAsLink(w, text);
        // The file's size and date come from the listing of its folder, as a browse gives them to
        // the program: a download that knows its size looks for further sources from its start.
        const KSharePath path(text, computer);
        const auto* file = qobject_cast<const KSharedFile*>(path.target());
        if (!file && !w.listingAsked.isValid()) {
            w.listingAsked.start();
            const QStringList folder = w.names.mid(0, w.names.size() - 1);
            placeNode(contact, computer, folder);
            KUserShare::requestChildren(KSharePath(sharePathText(contact, computer, folder), computer),
                                        folderPasswords.value(w.names.first()), 0);
        }
        // A listing refused, or one that does not name the file, leaves the download to ask for the
        // file itself: the contact's answer then says what is wrong.
        if (!file && w.listingAsked.elapsed() < LISTING_WAIT_MS)
            return false;
        auto* download = new KTrafficDownloadFile(target, path, computer, file ? file->size() : -1,
                                                  file ? file->fileDate() : QDateTime(),
                                                  folderPasswords.value(w.names.first()), traffic);
        traffic->addTrafficItem(download);
        follow(w, download);
        download->tryQueue();
        return true;
    }

    // The download made as the program makes one from a link: neither size nor date nor folder
    // password, which only a listing would give, into the download folder, here the wanted one. It
    // is followed from its registration, before it is queued.
    bool startAsLink(Wanted& w, const QString& text)
    {
        KNetworkTraffic* traffic = App->network->networkTraffic();
        _TNetworkTrafficSettings options = traffic->settings();
        const QString kept = options.downloadPath;
        options.downloadPath = w.folder;
        traffic->setSettings(options);
        const QMetaObject::Connection made =
            connect(traffic, &KNetworkTraffic::trafficItemAdded, this, [this, &w](KTrafficItem* item) {
                if (auto* download = qobject_cast<KTrafficDownloadFile*>(item); download && !w.download)
                    follow(w, download);
            });
        traffic->downloadItemFromUrl(text);
        disconnect(made);
        options.downloadPath = kept;
        traffic->setSettings(options);
        if (!w.download) {
            exitCode = fail(QStringLiteral("%1: no download from the link").arg(w.names.last()));
            w.done = true;
        }
        return true;
    }

    // A computer to start a new download from: connected, and linked directly when that is asked.
    // A download held back from a computer reached through the relay alone says so once.
    bool linkedAsWanted(Wanted& w, const KUserConnection* computer)
    {
        if (!computer)
            return false;
        if (!_waitDirect || linkOf(computer) == QLatin1String("direct"))
            return true;
        if (!w.held) {
            w.held = true;
            say(QStringLiteral("held %1 %2").arg(w.names.last(), linkOf(computer)));
        }
        return false;
    }

    // A push: taken up from its record, restored at sign-in, or made once the contact's computer is
    // known.
    bool startPush(Push& p)
    {
        KNetworkTraffic* traffic = App->network->networkTraffic();
        const QString name = QFileInfo(p.file).fileName();
        if (KTrafficUserUpload* restored = traffic->userUploadFromPath(p.file)) {
            say(QStringLiteral("resumed %1 %2").arg(name).arg(restored->sizeTransfered()));
            followPush(p, restored);
            if (restored->state() == TRAFFICSTATE_ABORTED && restored->error() != TRAFFICERROR_PAUSED) {
                exitCode = fail(QStringLiteral("%1: %2").arg(name, KTrafficItem::errorString(restored->user(), restored->error())));
                finish(exitCode);
            }
            return true;
        }
        KUserAccepted* contact = contactNamed(p.contact);
        KUserConnection* computer = contact ? connectedComputer(contact) : nullptr;
        if (!computer || (_waitDirect && linkOf(computer) != QLatin1String("direct")))
            return false;
        const QString text = sharePathText(contact, computer, p.names);
        traffic->uploadItems({{p.file, text}}, QString());
        KTrafficUserUpload* upload = traffic->userUploadFromPath(p.file);
        if (!upload) {
            exitCode = fail(QStringLiteral("%1: no push upload").arg(name));
            p.done = true;
            return false;
        }
        followPush(p, upload);
        return true;
    }

    void followPush(Push& p, KTrafficUserUpload* upload)
    {
        p.upload = upload;
        const QString name = QFileInfo(p.file).fileName();
        connect(upload, &KTrafficItem::stateChanged, this, [this, upload, name] {
            say(QStringLiteral("push-state %1 %2").arg(name, upload->stateString()));
            if (upload->isCompleted()) {
                for (Push& each : _pushes) {
                    if (each.upload == upload && !each.done) {
                        each.done = true;
                        say(QStringLiteral("pushed ") + name);
                    }
                }
            } else if (upload->state() == TRAFFICSTATE_ABORTED && upload->error() != TRAFFICERROR_PAUSED) {
                exitCode = fail(QStringLiteral("%1: %2").arg(name, KTrafficItem::errorString(upload->user(), upload->error())));
                finish(exitCode);
            }
        });
    }

    // A folder: taken up from its state files beside and below its target, or asked for anew; its
    // files are taken from the listing once it is in.
    bool startFolder(Wanted& w, KUserAccepted* contact, KUserConnection* computer)
    {
        KNetworkTraffic* traffic = App->network->networkTraffic();
        const QString target = QDir(w.folder).filePath(w.names.last());
        if (QFileInfo::exists(target)) {
            if (KTrafficDownloadDirectory* restored = traffic->readDownloadsDirectory(target)) {
                say(QStringLiteral("resumed %1 %2").arg(w.names.last()).arg(restored->sizeTransfered()));
                followFolder(w, restored);
                return true;
            }
            say(QStringLiteral("complete ") + w.names.last());
            w.done = true;
            return true;
        }
        if (!linkedAsWanted(w, computer))
            return false;
        placeNode(contact, computer, w.names);
        const KSharePath path(sharePathText(contact, computer, w.names), computer);
        auto* directory =
            new KTrafficDownloadDirectory(target, path, computer, folderPasswords.value(w.names.first()), traffic);
        traffic->addTrafficItem(directory);
        connect(directory, &KTrafficDownloadDirectory::directoryReceived, directory,
                &KTrafficDownloadDirectory::createAllDownloads);
        followFolder(w, directory);
        directory->request();
        return true;
    }

    void followFolder(Wanted& w, KTrafficDownloadDirectory* directory)
    {
        w.directory = directory;
        const QString name = w.names.last();
        if (_timeline) {
            connect(directory, &KTrafficDownloadDirectory::downloadAdded, this, [this](KTrafficDownloadFile* file) {
                const QString fileName = QFileInfo(file->targetPath()).fileName();
                connect(file, &KTrafficItem::stateChanged, this, [this, file, fileName] {
                    say(QStringLiteral("file-state %1 %2 %3").arg(fileName).arg(_started.elapsed()).arg(file->stateString()));
                });
            });
        }
        const auto stateSaid = [this, directory, name] {
            say(QStringLiteral("state %1 %2").arg(name, directory->stateString()));
            if (directory->isCompleted()) {
                for (Wanted& each : _wanted) {
                    if (each.directory == directory && !each.done) {
                        each.done = true;
                        say(QStringLiteral("files %1 %2").arg(name).arg(directory->fileCount()));
                        say(QStringLiteral("complete ") + name);
                    }
                }
            } else if (directory->state() == TRAFFICSTATE_ABORTED && directory->error() != TRAFFICERROR_PAUSED) {
                exitCode = fail(QStringLiteral("%1: %2").arg(name, directory->failureString()));
                finish(exitCode);
            }
        };
        connect(directory, &KTrafficItem::stateChanged, this, stateSaid);
        // A folder taken up stopped already (its record damaged) says so at once.
        if (directory->state() == TRAFFICSTATE_ABORTED && directory->error() != TRAFFICERROR_PAUSED)
            stateSaid();
    }

    void followSource(const QString& name, KTrafficDownloadSource* source)
    {
        connect(source, &KTrafficItem::stateChanged, this, [this, name, source](KTrafficItem*, int previous) {
            say(QStringLiteral("source-state %1 %2 %3").arg(name, source->userString(), source->stateString()));
            if (source->state() == TRAFFICSTATE_DOWNLOAD || previous == TRAFFICSTATE_DOWNLOAD)
                say(QStringLiteral("link %1 %2 %3").arg(name, source->userString(), linkOf(source->connection())));
            if (previous == TRAFFICSTATE_DOWNLOAD && !source->isCompleted() && !source->download()->isCompleted())
                followHole(name, source);
        });
    }

    // How long the hole a source leaves behind waits for another source.
    void followHole(const QString& name, const KTrafficDownloadSource* source)
    {
        const qint64 offset = source->offset();
        KTrafficDownloadFile* download = source->download();
        const QString contact = source->userString();
        say(QStringLiteral("left %1 %2 %3").arg(name, contact).arg(offset));
        if (offset < 0 || offset >= download->size())
            return;
        QElapsedTimer waited;
        waited.start();
        // Goes with the download, and its watch with it.
        auto* watch = new QObject(download);
        connect(download, &KTrafficDownloadFile::blockAdded, watch, [=] {
            const QMap<qint64, qint64>& ranges = download->blocks()->blocks();
            const auto after = ranges.upperBound(offset);
            if (after == ranges.cbegin() || std::prev(after).value() <= offset)
                return;
            say(QStringLiteral("retaken %1 %2 %3").arg(name, contact).arg(waited.elapsed()));
            QObject::disconnect(download, nullptr, watch, nullptr);
            watch->deleteLater();
        });
    }

    void follow(Wanted& w, KTrafficDownloadFile* download)
    {
        w.download = download;
        const QString name = w.names.last();
        for (KTrafficDownloadSource* source : download->sources())
            followSource(name, source);
        connect(download, &KTrafficDownloadFile::sourceAdded, this,
                [this, name](KTrafficDownloadSource* source) { followSource(name, source); });
        connect(download, &KTrafficItem::stateChanged, this, [this, download, name] {
            say(QStringLiteral("state %1 %2").arg(name, download->stateString()));
            if (download->isCompleted()) {
                for (Wanted& each : _wanted) {
                    if (each.download == download && !each.done) {
                        each.done = true;
                        for (const KTrafficDownloadSource* source : download->sources())
                            say(QStringLiteral("source %1 %2 %3").arg(name, source->userString()).arg(source->sizeTransfered()));
                        say(QStringLiteral("complete ") + name);
                    }
                }
            } else if (download->state() == TRAFFICSTATE_ABORTED && download->error() != TRAFFICERROR_PAUSED) {
                exitCode = fail(QStringLiteral("%1: %2").arg(name, KTrafficItem::errorString(download->user(), download->error())));
                finish(exitCode);
            }
        });
        if (download->isCompleted()) {
            w.done = true;
            say(QStringLiteral("complete ") + name);
        }
    }

    // Signs out first, so that nothing of the session is left running at the end.
    void finish(int code)
    {
        _tick.stop();
        if (_watchTurns) {
            say(QStringLiteral("longest-turn %1").arg(_turns.longestMicroseconds()));
            say(QStringLiteral("longest-turn-cpu %1").arg(_turns.longestCpuMicroseconds()));
            say(QStringLiteral("longest-turn-held ") + _turns.held());
            const auto [from, to] = _turns.longestCpuWindow();
            say(QStringLiteral("longest-turn-window %1 %2").arg(from).arg(to));
        }
        // Signs out as the client does, and ends once the service has answered (or after a while):
        // a command still running at the end would be cut off. Not from inside a signal of a
        // transfer that the sign-out deletes.
        QTimer::singleShot(0, qApp, [this, code] {
            // The page goes with the session it shows.
            _page.reset();
            connect(App->network, &KNetwork::closed, qApp, [code] { QCoreApplication::exit(code); });
            QTimer::singleShot(20000, qApp, [code] {
                testsupport::signOut();
                QCoreApplication::exit(code);
            });
            App->network->close();
        });
    }

    static constexpr int STARTING_TICK_MS = 10;
    static constexpr int REPORTING_TICK_MS = 200;

    QList<Wanted> _wanted;
    QList<Push> _pushes;
    bool _waitDirect;
    bool _watchTurns;
    bool _timeline;
    bool _asLink;
    bool _endsWhenDone;
    TurnWatch _turns;
    std::unique_ptr<WTraffics> _page;
    QElapsedTimer _started;
    QTimer _tick;
    QElapsedTimer _progressClock;
};
} // namespace

int main(int argc, char* argv[])
{
    reports = fdopen(dup(STDOUT_FILENO), "w");
    dup2(STDERR_FILENO, STDOUT_FILENO);
    // A full log only when asked for: at debug level every message is logged.
    if (!qEnvironmentVariableIsSet("QUILLMESH_TESTPEER_DEBUG"))
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    TimedApp app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A headless client for end-to-end tests"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("User name"), QStringLiteral("NAME"));
    const QCommandLineOption share(QStringLiteral("share"), QStringLiteral("Folder to share"), QStringLiteral("DIR"));
    const QCommandLineOption download(QStringLiteral("download"), QStringLiteral("File to download"),
                                      QStringLiteral("CONTACT:FOLDER/SUB/FILE"));
    const QCommandLineOption to(QStringLiteral("to"), QStringLiteral("Folder of a download"), QStringLiteral("DIR"));
    const QCommandLineOption relayOnly(QStringLiteral("relay-only"), QStringLiteral("Never try a direct link"));
    const QCommandLineOption waitDirect(QStringLiteral("wait-direct"),
                                        QStringLiteral("Start a new download or push only over a direct link"));
    const QCommandLineOption uploadLimit(QStringLiteral("upload-limit"), QStringLiteral("Upload speed limit"),
                                         QStringLiteral("KIB"));
    const QCommandLineOption writable(QStringLiteral("share-writable"), QStringLiteral("Folder to share for writing"),
                                      QStringLiteral("DIR[:QUOTA]"));
    const QCommandLineOption push(QStringLiteral("push"), QStringLiteral("File to push"), QStringLiteral("FILE"));
    const QCommandLineOption into(QStringLiteral("into"), QStringLiteral("Folder a push goes into"),
                                  QStringLiteral("CONTACT:FOLDER/SUB"));
    const QCommandLineOption folderPassword(QStringLiteral("folder-password"),
                                            QStringLiteral("Password of my shared folder or a contact's of that name"),
                                            QStringLiteral("FOLDER:PASSWORD"));
    const QCommandLineOption watchTurns(QStringLiteral("watch-turns"), QStringLiteral("Report the GUI thread's longest turn"));
    const QCommandLineOption showTransfers(QStringLiteral("show-transfers"), QStringLiteral("Keep the transfers page open"));
    const QCommandLineOption timeline(QStringLiteral("timeline"), QStringLiteral("Report each folder file's state changes"));
    const QCommandLineOption showRescans(QStringLiteral("show-rescans"),
                                         QStringLiteral("Report each rescan that changed my folders"));
    const QCommandLineOption maxDownloadsPerUser(QStringLiteral("max-downloads-per-user"),
                                                 QStringLiteral("Busy downloads per contact computer"), QStringLiteral("N"));
    const QCommandLineOption maxUploads(QStringLiteral("max-uploads"), QStringLiteral("Busy uploads"), QStringLiteral("N"));
    const QCommandLineOption maxUploadsPerUser(QStringLiteral("max-uploads-per-user"),
                                               QStringLiteral("Busy uploads per contact computer"), QStringLiteral("N"));
    const QCommandLineOption strict(QStringLiteral("strict"), QStringLiteral("Do only what the protocol makes a peer do"));
    const QCommandLineOption versionForm(QStringLiteral("version-form"), QStringLiteral("Speak as that older version"),
                                         QStringLiteral("VERSION"));
    const QCommandLineOption connectionId(QStringLiteral("connection-id"), QStringLiteral("This computer's connection id"),
                                          QStringLiteral("ID"));
    const QCommandLineOption closedPort(QStringLiteral("closed-port"), QStringLiteral("Nobody reaches this computer directly"));
    const QCommandLineOption privateIp(QStringLiteral("private-ip"),
                                       QStringLiteral("The private address this computer gives at sign-in"),
                                       QStringLiteral("ADDRESS"));
    const QCommandLineOption stallMs(QStringLiteral("stall-ms"),
                                     QStringLiteral("How long a transfer may move less than its floor of progress"),
                                     QStringLiteral("MS"));
    const QCommandLineOption blockTimeoutMs(QStringLiteral("block-timeout-ms"),
                                            QStringLiteral("How long a download source waits for a block before it asks again"),
                                            QStringLiteral("MS"));
    const QCommandLineOption asLink(QStringLiteral("as-link"),
                                    QStringLiteral("Make each file download as a link makes it: no size, no date"));
    const QCommandLineOption unwatchedRescanMs(
        QStringLiteral("unwatched-rescan-ms"),
        QStringLiteral("How often the directories that are not watched are rescanned"), QStringLiteral("MS"));
    const QCommandLineOption listingBudget(QStringLiteral("listing-budget"),
                                           QStringLiteral("What one contact's listings may make this computer hold"),
                                           QStringLiteral("KIB"));
    const QCommandLineOption relistWaitMs(
        QStringLiteral("relist-wait-ms"),
        QStringLiteral("How long a contact's folder list not taken whole waits before it is asked for again"),
        QStringLiteral("MS"));
    parser.addOptions({user, share, download, to, relayOnly, waitDirect, uploadLimit, writable, push, into, folderPassword,
                       watchTurns, showTransfers, timeline, showRescans, maxDownloadsPerUser, maxUploads,
                       maxUploadsPerUser, strict, versionForm, connectionId, closedPort, privateIp, stallMs,
                       blockTimeoutMs, asLink, unwatchedRescanMs, listingBudget, relistWaitMs});
    parser.addHelpOption();
    parser.process(app);
    if (!parser.isSet(user))
        return fail(QStringLiteral("--user is missing"));
    const QStringList downloads = parser.values(download);
    const QStringList targets = parser.values(to);
    if (downloads.size() != targets.size())
        return fail(QStringLiteral("every --download needs its --to"));
    QList<Wanted> wanted;
    for (qsizetype i = 0; i < downloads.size(); ++i) {
        Wanted w;
        if (!wantedFrom(downloads.at(i), targets.at(i), &w))
            return fail(QStringLiteral("bad download %1").arg(downloads.at(i)));
        wanted.append(w);
    }
    const QStringList pushed = parser.values(push);
    const QStringList destinations = parser.values(into);
    if (pushed.size() != destinations.size())
        return fail(QStringLiteral("every --push needs its --into"));
    QList<Push> pushes;
    for (qsizetype i = 0; i < pushed.size(); ++i) {
        Push p;
        p.file = QFileInfo(pushed.at(i)).absoluteFilePath();
        if (!splitContactPath(destinations.at(i), &p.contact, &p.names) || p.names.isEmpty())
            return fail(QStringLiteral("bad destination %1").arg(destinations.at(i)));
        pushes.append(p);
    }
    for (const QString& value : parser.values(folderPassword)) {
        const qsizetype colon = value.indexOf(u':');
        if (colon <= 0)
            return fail(QStringLiteral("bad folder password %1").arg(value));
        folderPasswords.insert(value.left(colon), value.mid(colon + 1));
    }
    if (parser.isSet(versionForm)) {
        const quint32 version = proto::unmarshallVersion(parser.value(versionForm));
        if (version == 0)
            return fail(QStringLiteral("bad version %1").arg(parser.value(versionForm)));
        proto::setOwnVersion(version);
    }
    if (parser.isSet(connectionId)) {
        const ulid::ULID id = proto::unmarshallULID(parser.value(connectionId));
        if (id == 0)
            return fail(QStringLiteral("bad connection id %1").arg(parser.value(connectionId)));
        App->GetSettings()->setValue(parser.value(user).toLower() + QStringLiteral("_connectionId"),
                                     proto::marshallULID(id));
    }
    if (parser.isSet(privateIp)) {
        if (QHostAddress(parser.value(privateIp)).protocol() != QAbstractSocket::IPv4Protocol)
            return fail(QStringLiteral("bad private address %1").arg(parser.value(privateIp)));
        KUserAddress::chosenPrivateIp = parser.value(privateIp);
    }
    if (parser.isSet(stallMs)) {
        const int ms = parser.value(stallMs).toInt();
        if (ms <= 0)
            return fail(QStringLiteral("bad stall time %1").arg(parser.value(stallMs)));
        KTrafficPace::stallMs = ms;
    }
    if (parser.isSet(blockTimeoutMs)) {
        const int ms = parser.value(blockTimeoutMs).toInt();
        if (ms <= 0)
            return fail(QStringLiteral("bad block timeout %1").arg(parser.value(blockTimeoutMs)));
        KTrafficDownloadSource::blockTimeoutMs = ms;
    }
    if (parser.isSet(unwatchedRescanMs)) {
        const int ms = parser.value(unwatchedRescanMs).toInt();
        if (ms <= 0)
            return fail(QStringLiteral("bad rescan time %1").arg(parser.value(unwatchedRescanMs)));
        KDirectoryWatcher::lookAgainMs = ms;
    }
    if (parser.isSet(listingBudget)) {
        const qint64 kib = parser.value(listingBudget).toLongLong();
        if (kib <= 0)
            return fail(QStringLiteral("bad listing budget %1").arg(parser.value(listingBudget)));
        KListingBudget::maxBytes = kib * 1024;
        KListingBudget::totalMaxBytes = 2 * KListingBudget::maxBytes;
    }
    if (parser.isSet(relistWaitMs)) {
        const int ms = parser.value(relistWaitMs).toInt();
        if (ms <= 0)
            return fail(QStringLiteral("bad relist wait %1").arg(parser.value(relistWaitMs)));
        KConnectionShare::relistWaitMs = ms;
    }
    if (parser.isSet(strict)) {
        KUserConnection::strictPeer = true;
        logHandler = qInstallMessageHandler(reportUnread);
    }
    std::string password;
    std::getline(std::cin, password);

    testsupport::useFreeListeningPort();
    app.init();
    if (parser.isSet(relayOnly))
        new DirectAddressForgetter(&app);
    if (!testsupport::signIn(parser.value(user), QString::fromStdString(password), 60000))
        return fail(QStringLiteral("sign-in refused (%1)").arg(int(App->network->error())));
    for (const KTrafficItem* item : App->network->networkTraffic()->items()) {
        if (const auto* file = qobject_cast<const KTrafficDownloadFile*>(item))
            say(QStringLiteral("taken-up ") + QFileInfo(file->targetPath()).fileName());
    }
    // A folder's password, for this run only.
    const auto protection = [](const QString& name) {
        return folderPasswords.contains(name)
            ? QStringLiteral("<password>%1</password>").arg(folderPasswords.value(name).toHtmlEscaped())
            : QString();
    };
    const auto reportRescans = [&parser, &showRescans](KSharedFolderMe* folder) {
        if (!parser.isSet(showRescans))
            return;
        // What one rescan changes is applied in one turn of the event loop, and announced node by
        // node: it is reported once, as that turn ends.
        auto due = std::make_shared<bool>(false);
        QObject::connect(folder, &KSharedItem::modified, folder, [folder, due] {
            if (std::exchange(*due, true))
                return;
            QTimer::singleShot(0, folder, [folder, due] {
                *due = false;
                const QString held = folder->canBrowse()
                    ? QStringLiteral("%1 %2").arg(nodesBelow(folder)).arg(folder->size())
                    : QStringLiteral("gone");
                say(QStringLiteral("rescanned %1 %2").arg(folder->name(), held));
            });
        });
    };
    QElapsedTimer sharing;
    sharing.start();
    for (const QString& folder : parser.values(share)) {
        const QFileInfo info(folder);
        const QString settings = testsupport::folderSettings(
            info.fileName(), info.absoluteFilePath(), 3,
            QStringLiteral("<forallgroups>1</forallgroups>") + protection(info.fileName()));
        KSharedFolderMe* shared = testsupport::shareFolder(settings);
        if (!shared)
            return fail(QStringLiteral("cannot share %1").arg(folder));
        reportRescans(shared);
    }
    for (const QString& value : parser.values(writable)) {
        const QFileInfo info(value.section(u':', 0, 0));
        const qint64 quota = value.section(u':', 1, 1).toLongLong();
        const QString more = QStringLiteral("<forallgroups>1</forallgroups>")
            + (quota > 0 ? QStringLiteral("<quota>%1</quota>").arg(quota) : QString()) + protection(info.fileName());
        KSharedFolderMe* shared =
            testsupport::shareFolder(testsupport::folderSettings(info.fileName(), info.absoluteFilePath(), 5, more));
        if (!shared)
            return fail(QStringLiteral("cannot share %1").arg(value));
        reportRescans(shared);
    }
    say(QStringLiteral("shared %1 %2")
            .arg(parser.values(share).size() + parser.values(writable).size())
            .arg(sharing.elapsed()));
    {
        KNetworkTraffic* traffic = App->network->networkTraffic();
        _TNetworkTrafficSettings options = traffic->settings();
        // Headless: no completion sound, whose decoding warning would otherwise go to the service's
        // log just as the program ends.
        options.downloadSound = false;
        if (parser.isSet(uploadLimit)) {
            options.limitUploadSpeed = true;
            // Nobody moves the mouse of a test peer: the limit must hold once it counts as idle.
            options.limitUploadSpeedWhileIdle = true;
            options.uploadSpeedLimit = parser.value(uploadLimit).toInt();
        }
        if (parser.isSet(maxDownloadsPerUser))
            options.maxDownloadsPerUser = parser.value(maxDownloadsPerUser).toInt();
        if (parser.isSet(maxUploads))
            options.maxUploads = parser.value(maxUploads).toInt();
        if (parser.isSet(maxUploadsPerUser))
            options.maxUploadsPerUser = parser.value(maxUploadsPerUser).toInt();
        traffic->setSettings(options);
    }
    const int port = App->GetSettings()->value(QStringLiteral("Network/Port")).toInt();
    if (parser.isSet(relayOnly) || parser.isSet(closedPort)) {
        // Nobody reaches this computer directly (either).
        App->network->networkServer()->listener().close();
    }
    say(QStringLiteral("listening=%1").arg(port));
    TestPeer peer(wanted, pushes, parser.isSet(waitDirect), parser.isSet(watchTurns), parser.isSet(timeline),
                  parser.isSet(asLink));
    if (parser.isSet(showTransfers))
        peer.showTransfers();
    LoadProbe probe([&peer](const QString& line) { peer.addDownload(line); },
                    [&peer](const QString& name) { peer.deleteFile(name); },
                    [&peer](const QString& name) { peer.row(name); });
    const int code = QCoreApplication::exec();
    const qint64 peak = statusKib("VmHWM:");
    if (peak >= 0)
        say(QStringLiteral("peak-rss %1").arg(peak));
    return code ? code : peer.exitCode;
}
