#include "KDirectoryWatcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSet>
#include <QTimer>

#include "utils/log.h"

namespace {
// Refusals come one folder after another while folders are shared: they are said once they stop.
constexpr int REFUSED_WATCHES_SAID_AFTER_MS = 2000;

// The system watches a directory, not a path: two paths to one directory would get one watch,
// whose changes the toolkit reports under one of the paths only.
QString watchedDirectoryKey(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}
} // namespace

KDirectoryWatcher* KDirectoryWatcher::_instance = nullptr;

KDirectoryWatcher::KDirectoryWatcher()
    : _watcher(new QFileSystemWatcher(this))
    , _refusedSaid(new QTimer(this))
{
    connect(_watcher, &QFileSystemWatcher::directoryChanged, this, &KDirectoryWatcher::directoryChanged);
    _refusedSaid->setSingleShot(true);
    _refusedSaid->setInterval(REFUSED_WATCHES_SAID_AFTER_MS);
    connect(_refusedSaid, &QTimer::timeout, this, &KDirectoryWatcher::sayRefused);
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

void KDirectoryWatcher::watch(const QString& path, QObject* receiver, std::function<void()> onChange)
{
    KDirectoryWatcher* self = instance();
    const QString key = watchedDirectoryKey(path);
    const bool known = self->_directories.contains(key);
    Directory& directory = self->_directories[key];
    QStringList& paths = self->_pathsOf[receiver];
    if (!paths.contains(key)) {
        paths.append(key);
        directory.askers.append({receiver, std::move(onChange)});
    }
    if (!known || directory.state == State::GONE || (directory.state == State::MISSING && QFileInfo(key).isDir()))
        self->tryToWatch(key, directory);
    if (receiver != self)
        self->lookOut();
}

bool KDirectoryWatcher::tryToWatch(const QString& key, Directory& directory)
{
    // The toolkit looks at the path before it asks the system, and watches as a file what was no
    // directory at that moment. A directory made again in between would be watched for nothing of
    // its entries: only a directory seen here is handed over, and a file's watch is given back.
    // Either way the directory came after the look, and its parent's change follows.
    bool watched = false;
    bool refused = false;
    if (QFileInfo(key).isDir()) {
        // The toolkit warns of each directory it cannot watch; those that exist are said together below.
        utils::asDebugMessages([&] { watched = _watcher->addPath(key); });
        if (watched && !_watcher->directories().contains(key)) {
            _watcher->removePath(key);
            watched = false;
        } else if (!watched) {
            const QFileInfo there(key);
            refused = there.isDir() && there.isReadable();
        }
    }
    if (watched) {
        directory.state = State::WATCHED;
        return true;
    }
    if (refused) {
        directory.state = State::REFUSED;
        _refusedSaid->start();
    } else if (directory.state != State::GONE) {
        directory.state = State::MISSING;
        qCWarning(utils::log::debug).noquote() << "cannot watch the directory" << key;
    }
    return false;
}

void KDirectoryWatcher::sayRefused() const
{
    QSet<QObject*> unwatched;
    for (const Directory& directory : _directories) {
        if (directory.state != State::REFUSED)
            continue;
        for (const Asker& asker : directory.askers) {
            if (asker.receiver != this)
                unwatched.insert(asker.receiver);
        }
    }
    if (unwatched.isEmpty())
        return;
    const QString folders = unwatched.size() == 1 ? QStringLiteral("1 shared folder is")
                                                   : QStringLiteral("%1 shared folders are").arg(unwatched.size());
    qCWarning(utils::log::debug).noquote()
        << folders
               + QStringLiteral(" not watched for changes: the user's inotify watches are used up. Raise the limit "
                                "fs.inotify.max_user_watches, then sign in again.");
}

void KDirectoryWatcher::unwatch(QObject* receiver)
{
    if (!_instance)
        return;
    for (const QString& path : _instance->_pathsOf.take(receiver))
        _instance->drop(receiver, path);
    _instance->lookOut();
}

void KDirectoryWatcher::unwatch(QObject* receiver, const QString& canonicalPath)
{
    if (!_instance)
        return;
    _instance->drop(receiver, canonicalPath);
    _instance->lookOut();
}

void KDirectoryWatcher::drop(QObject* receiver, const QString& key)
{
    if (const auto paths = _pathsOf.find(receiver); paths != _pathsOf.end()) {
        paths->removeAll(key);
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
        _watcher->removePath(key);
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
        const QStringList current = _pathsOf.value(this);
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
            Directory& lookout = _directories[key];
            _pathsOf[this].append(key);
            lookout.askers.append({this, [this, key] { lookoutChanged(key); }});
            if (lookout.state != State::WATCHED && lookout.state != State::REFUSED)
                tryToWatch(key, lookout);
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
    _watcher->removePath(key);
    Directory& target = _directories[canonical];
    for (const Asker& asker : moved.askers) {
        QStringList& paths = _pathsOf[asker.receiver];
        paths.removeAll(key);
        if (paths.contains(canonical))
            continue;
        paths.append(canonical);
        target.askers.append(asker);
    }
    if (target.state != State::WATCHED)
        tryToWatch(canonical, target);
    return canonical;
}

void KDirectoryWatcher::directoryChanged(const QString& path)
{
    const auto found = _directories.find(path);
    if (found == _directories.end())
        return;
    // The toolkit forgets a directory that went or was renamed away. One made again at its place is
    // another directory: watched at once when it is already there, else once the nearest directory
    // above it shows it.
    if (found->state == State::WATCHED && !_watcher->directories().contains(path)) {
        found->state = State::GONE;
        tryToWatch(path, *found);
        lookOut();
    }
    tellAskers(path);
}

void KDirectoryWatcher::tellAskers(const QString& key)
{
    const auto found = _directories.constFind(key);
    if (found == _directories.cend())
        return;
    // A receiver may stop watching, or another one start, from its own call.
    const QList<Asker> askers = found->askers;
    for (const Asker& asker : askers) {
        if (_pathsOf.value(asker.receiver).contains(key))
            asker.onChange();
    }
}
