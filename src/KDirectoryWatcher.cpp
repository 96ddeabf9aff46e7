#include "KDirectoryWatcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <utility>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "utils/log.h"

namespace {
// Refusals come one folder after another while folders are shared: they are said once they stop.
constexpr int REFUSED_WATCHES_SAID_AFTER_MS = 2000;
// What a directory's watch reports: entries made, removed or renamed in it, a file in it written
// and closed (a copy's end) or given new times or rights (a copy that sets the original's times
// last), and the directory itself going. Writes into open files are left out: they come by the
// thousand while a file is copied.
constexpr uint32_t DIRECTORY_EVENTS = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB
    | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// The watch no longer stands for the directory at its path: the directory went, moved, or its
// file system was unmounted.
constexpr uint32_t WATCH_ENDED_EVENTS = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

// The system watches a directory, not a path: two paths to one directory would get one watch.
QString watchedDirectoryKey(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

// The user's limit of inotify watches, for all of the user's programs together, with its name; 0
// when the system does not say. A user namespace (a container) may set a lower limit of its own,
// which binds as well.
int inotifyWatchLimitOfUser(QString& name)
{
    int limit = 0;
    const std::pair<const char*, const char*> limits[] = {
        {"/proc/sys/fs/inotify/max_user_watches", "fs.inotify.max_user_watches"},
        {"/proc/sys/user/max_inotify_watches", "user.max_inotify_watches"},
    };
    for (const auto& [file, setting] : limits) {
        QFile proc(QString::fromLatin1(file));
        bool read = false;
        const int value = proc.open(QIODevice::ReadOnly) ? proc.readAll().trimmed().toInt(&read) : 0;
        if (read && value > 0 && (limit == 0 || value < limit)) {
            limit = value;
            name = QString::fromLatin1(setting);
        }
    }
    return limit;
}
} // namespace

KDirectoryWatcher* KDirectoryWatcher::_instance = nullptr;
int KDirectoryWatcher::lookAgainMs = 300000;

KDirectoryWatcher::KDirectoryWatcher()
    : _refusedSaid(new QTimer(this))
    , _lookAgain(new QTimer(this))
{
    _refusedSaid->setSingleShot(true);
    _refusedSaid->setInterval(REFUSED_WATCHES_SAID_AFTER_MS);
    connect(_refusedSaid, &QTimer::timeout, this, &KDirectoryWatcher::sayRefused);
    _lookAgain->setSingleShot(true);
    connect(_lookAgain, &QTimer::timeout, this, &KDirectoryWatcher::lookAgain);
    readBudget();
    openInstance();
}

void KDirectoryWatcher::readBudget()
{
    _limit = inotifyWatchLimitOfUser(_limitName);
    _budget = _limit > 0 ? _limit / 2 : -1;
}

KDirectoryWatcher::~KDirectoryWatcher()
{
    delete _notifier;
    if (_inotify >= 0)
        ::close(_inotify);
}

void KDirectoryWatcher::openInstance()
{
    _inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (_inotify < 0)
        return;
    _notifier = new QSocketNotifier(_inotify, QSocketNotifier::Read, this);
    connect(_notifier, &QSocketNotifier::activated, this, &KDirectoryWatcher::readEvents);
}

KDirectoryWatcher* KDirectoryWatcher::instance()
{
    if (!_instance) {
        _instance = new KDirectoryWatcher;
        qAddPostRoutine(release);
    }
    return _instance;
}

void KDirectoryWatcher::release()
{
    delete _instance;
    _instance = nullptr;
}

QString KDirectoryWatcher::watch(const QString& path, QObject* receiver, OnChange onChange, Missing missing)
{
    return watch(QStringList {path}, receiver, onChange, missing).constFirst();
}

QStringList KDirectoryWatcher::watch(const QStringList& paths, QObject* receiver, const OnChange& onChange,
                                     Missing missing)
{
    KDirectoryWatcher* self = instance();
    QStringList keys;
    keys.reserve(paths.size());
    for (const QString& path : paths) {
        const QString key = watchedDirectoryKey(path);
        if (self->ask(key, receiver, onChange, missing))
            self->tryToWatch(key, self->_directories[key]);
        keys.append(key);
    }
    if (receiver != self)
        self->lookOut();
    return keys;
}

bool KDirectoryWatcher::ask(const QString& key, QObject* receiver, const OnChange& onChange, Missing missing)
{
    const auto known = _directories.find(key);
    const bool fresh = known == _directories.end();
    Directory& directory = fresh ? _directories[key] : *known;
    if (missing == Missing::Said)
        directory.quiet = false;
    QSet<QString>& paths = _pathsOf[receiver];
    if (!paths.contains(key)) {
        paths.insert(key);
        directory.askers.append({receiver, onChange});
    }
    return fresh || directory.state == State::GONE
        || (directory.state == State::MISSING && QFileInfo(key).isDir());
}

bool KDirectoryWatcher::tryToWatch(const QString& key, Directory& directory)
{
    const QByteArray encoded = QFile::encodeName(key);
    struct stat status;
    const bool there = ::stat(encoded.constData(), &status) == 0 && S_ISDIR(status.st_mode);
    int watch = -1;
    int error = ENOENT;
    // The user's other programs keep the other half of the user's watches.
    const bool overBudget = there && _budget >= 0 && _keysOfWatch.size() >= _budget;
    if (there && !overBudget) {
        if (_inotify < 0)
            openInstance();
        if (_inotify >= 0) {
            watch = ::inotify_add_watch(_inotify, encoded.constData(), DIRECTORY_EVENTS);
            error = errno;
        }
    }
    if (watch >= 0) {
        directory.state = State::WATCHED;
        directory.watch = watch;
        QStringList& keys = _keysOfWatch[watch];
        if (!keys.contains(key))
            keys.append(key);
        return true;
    }
    directory.watch = -1;
    // Past the budget, out of watches (ENOSPC) or kernel memory for them, or no instance at all:
    // refused. Anything else (gone meanwhile, no right to read it) is a directory that is not there
    // to watch.
    if (there && (overBudget || _inotify < 0 || error == ENOSPC || error == ENOMEM)) {
        _refusedBySystem = _refusedBySystem || !overBudget;
        // Looked at again, one refused before is no news.
        if (directory.state != State::REFUSED)
            _refusedSaid->start();
        directory.state = State::REFUSED;
        if (!_lookAgain->isActive())
            _lookAgain->start(lookAgainMs);
    } else if (directory.state != State::GONE) {
        directory.state = State::MISSING;
        if (!directory.quiet)
            qCWarning(utils::log::debug).noquote() << "cannot watch the directory" << key;
    }
    return false;
}

void KDirectoryWatcher::stopWatch(const QString& key, int watch)
{
    const auto found = _keysOfWatch.find(watch);
    if (found == _keysOfWatch.end())
        return;
    found->removeAll(key);
    if (!found->isEmpty())
        return;
    _keysOfWatch.erase(found);
    ::inotify_rm_watch(_inotify, watch);
}

void KDirectoryWatcher::readEvents()
{
    // The events waiting are read before anybody is told: a directory is told once for all of its
    // events, in the order in which their first came. A program that makes them faster than they
    // are read leaves the rest for the next turn of the event loop.
    alignas(struct inotify_event) char buffer[16384];
    QList<int> order;
    QHash<int, bool> ended;
    bool overflow = false;
    for (int reads = 0; reads < 8; ++reads) {
        const ssize_t length = ::read(_inotify, buffer, sizeof buffer);
        if (length <= 0)
            break;
        for (qsizetype at = 0; at + qsizetype(sizeof(inotify_event)) <= length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += qsizetype(sizeof(inotify_event)) + event->len;
            if (event->mask & IN_Q_OVERFLOW) {
                overflow = true;
                continue;
            }
            const auto seen = ended.find(event->wd);
            if (seen == ended.end()) {
                order.append(event->wd);
                ended.insert(event->wd, (event->mask & WATCH_ENDED_EVENTS) != 0);
            } else if (event->mask & WATCH_ENDED_EVENTS) {
                *seen = true;
            }
        }
    }
    // A watch that ended stands for nothing any more (one that moved still watches the directory
    // where it went). One made again at its place is another directory: watched at once when it is
    // already there, else once the nearest directory above it shows it.
    QStringList told;
    bool went = false;
    for (const int watch : std::as_const(order)) {
        const QStringList keys = _keysOfWatch.value(watch);
        if (ended.value(watch) && !keys.isEmpty()) {
            _keysOfWatch.remove(watch);
            ::inotify_rm_watch(_inotify, watch);
            for (const QString& key : keys) {
                const auto found = _directories.find(key);
                if (found == _directories.end() || found->state != State::WATCHED || found->watch != watch)
                    continue;
                found->state = State::GONE;
                tryToWatch(key, *found);
                went = true;
            }
        }
        told.append(keys);
    }
    if (went)
        lookOut();
    // Changes were lost: every directory may have changed.
    if (overflow)
        told = _directories.keys();
    if (told.size() > 1)
        told.removeDuplicates();
    for (const QString& key : std::as_const(told))
        tellAskers(key);
}

void KDirectoryWatcher::sayRefused()
{
    const bool bySystem = std::exchange(_refusedBySystem, false);
    QSet<QObject*> unwatched;
    for (const Directory& directory : std::as_const(_directories)) {
        if (directory.state != State::REFUSED)
            continue;
        for (const Asker& asker : directory.askers) {
            if (asker.receiver != this)
                unwatched.insert(asker.receiver);
        }
    }
    // One that misses no change any more is said again should it miss some later.
    _saidRefused.intersect(unwatched);
    const qsizetype fresh = unwatched.size() - _saidRefused.size();
    if (fresh <= 0)
        return;
    _saidRefused = unwatched;
    const QString folders = fresh == 1 ? QStringLiteral("1 shared folder is")
                                       : QStringLiteral("%1 shared folders are").arg(fresh);
    const QString rescanned = QStringLiteral("The directories left unwatched are rescanned every %1 s")
                                  .arg(lookAgainMs / 1000.0);
    if (!bySystem && _inotify >= 0) {
        qCWarning(utils::log::debug).noquote()
            << folders
                + QStringLiteral(" not wholly watched for changes: this client takes at most half of the user's inotify "
                                 "watches (%1 of %2, the limit %3), and leaves the rest to the user's other programs. ")
                      .arg(_budget)
                      .arg(_limit)
                      .arg(_limitName)
                + rescanned + QStringLiteral(", and watched once fewer are needed or the limit is raised.");
        return;
    }
    const QString used = _inotify < 0 ? QStringLiteral("instances are used up (the limit fs.inotify.max_user_instances)")
                                      : QStringLiteral("watches are used up (the limit fs.inotify.max_user_watches)");
    qCWarning(utils::log::debug).noquote()
        << folders + QStringLiteral(" not wholly watched for changes: the user's inotify ") + used + QStringLiteral(". ")
               + rescanned + QStringLiteral(", and watched once the system allows it.");
}

// The fallback for directories the system will not watch: each is tried again, and its askers
// look at it whether it is watched now or not.
void KDirectoryWatcher::lookAgain()
{
    // The user may have raised the limit meanwhile.
    readBudget();
    QStringList refused;
    for (auto each = _directories.cbegin(); each != _directories.cend(); ++each) {
        if (each->state == State::REFUSED)
            refused.append(each.key());
    }
    for (const QString& key : std::as_const(refused)) {
        const auto found = _directories.find(key);
        if (found != _directories.end() && found->state == State::REFUSED)
            tryToWatch(key, *found);
    }
    for (const QString& key : std::as_const(refused))
        tellAskers(key);
}

void KDirectoryWatcher::unwatch(QObject* receiver)
{
    if (!_instance)
        return;
    for (const QString& path : _instance->_pathsOf.take(receiver))
        _instance->drop(receiver, path);
    _instance->_saidRefused.remove(receiver);
    _instance->lookOut();
}

void KDirectoryWatcher::unwatch(QObject* receiver, const QStringList& directories)
{
    if (!_instance || directories.isEmpty())
        return;
    for (const QString& key : directories)
        _instance->drop(receiver, key);
    _instance->lookOut();
}

void KDirectoryWatcher::drop(QObject* receiver, const QString& key)
{
    if (const auto paths = _pathsOf.find(receiver); paths != _pathsOf.end()) {
        paths->remove(key);
        if (paths->isEmpty())
            _pathsOf.erase(paths);
    }
    const auto found = _directories.find(key);
    if (found == _directories.end())
        return;
    found->askers.removeIf([receiver](const Asker& asker) { return asker.receiver == receiver; });
    if (!found->askers.isEmpty())
        return;
    if (found->state == State::WATCHED)
        stopWatch(key, found->watch);
    _directories.erase(found);
}

void KDirectoryWatcher::lookOut()
{
    // A lookout that goes needs one of its own above it: a few rounds reach a directory that stays.
    for (int round = 0; round < 8; ++round) {
        QSet<QString> needed;
        for (auto each = _directories.cbegin(); each != _directories.cend(); ++each) {
            if (each->state != State::GONE && each->state != State::MISSING)
                continue;
            QString above = QFileInfo(each.key()).path();
            while (!QFileInfo(above).isDir() && QFileInfo(above).path() != above)
                above = QFileInfo(above).path();
            needed.insert(watchedDirectoryKey(above));
        }
        const QSet<QString> current = _pathsOf.value(this);
        bool changed = false;
        for (const QString& key : current) {
            if (!needed.contains(key)) {
                drop(this, key);
                changed = true;
            }
        }
        for (const QString& key : std::as_const(needed)) {
            if (current.contains(key))
                continue;
            if (ask(key, this, [this](const QString& lookout) { lookoutChanged(lookout); }, Missing::Quiet)) {
                Directory& lookout = _directories[key];
                if (lookout.state != State::WATCHED && lookout.state != State::REFUSED)
                    tryToWatch(key, lookout);
            }
            changed = true;
        }
        if (!changed)
            return;
    }
}

void KDirectoryWatcher::lookoutChanged(const QString& lookout)
{
    const QString below = lookout.endsWith(u'/') ? lookout : lookout + u'/';
    QStringList appeared;
    for (auto each = _directories.begin(); each != _directories.end(); ++each) {
        if ((each->state == State::GONE || each->state == State::MISSING) && each.key().startsWith(below)
            && QFileInfo(each.key()).isDir() && tryToWatch(each.key(), *each))
            appeared.append(each.key());
    }
    for (QString& key : appeared)
        key = settle(key);
    lookOut();
    for (const QString& key : std::as_const(appeared))
        tellAskers(key);
}

QString KDirectoryWatcher::settle(const QString& key)
{
    const QString canonical = QFileInfo(key).canonicalFilePath();
    if (canonical.isEmpty() || canonical == key)
        return key;
    const Directory moved = _directories.take(key);
    if (moved.state == State::WATCHED)
        stopWatch(key, moved.watch);
    Directory& target = _directories[canonical];
    target.quiet = target.quiet && moved.quiet;
    for (const Asker& asker : moved.askers) {
        QSet<QString>& paths = _pathsOf[asker.receiver];
        paths.remove(key);
        if (paths.contains(canonical))
            continue;
        paths.insert(canonical);
        target.askers.append(asker);
    }
    if (target.state != State::WATCHED)
        tryToWatch(canonical, target);
    return canonical;
}

void KDirectoryWatcher::tellAskers(const QString& key)
{
    const auto found = _directories.constFind(key);
    if (found == _directories.cend())
        return;
    // A receiver may stop watching, or another one start, from its own call.
    const QList<Asker> askers = found->askers;
    for (const Asker& asker : askers) {
        const auto paths = _pathsOf.constFind(asker.receiver);
        if (paths != _pathsOf.cend() && paths->contains(key))
            asker.onChange(key);
    }
}
