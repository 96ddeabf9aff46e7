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
    if (!known || directory.state == State::GONE)
        self->tryToWatch(key, directory);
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
        for (const Asker& asker : directory.askers)
            unwatched.insert(asker.receiver);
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
    for (const QString& path : _instance->_pathsOf.take(receiver)) {
        const auto found = _instance->_directories.find(path);
        if (found == _instance->_directories.end())
            continue;
        found->askers.removeIf([receiver](const Asker& asker) { return asker.receiver == receiver; });
        if (!found->askers.isEmpty())
            continue;
        if (found->state == State::WATCHED)
            _instance->_watcher->removePath(path);
        _instance->_directories.erase(found);
    }
}

void KDirectoryWatcher::directoryChanged(const QString& path)
{
    const auto found = _directories.find(path);
    if (found == _directories.end())
        return;
    QStringList changed {path};
    // The toolkit forgets a directory that went or was renamed away. One made again at its place is
    // another directory: watched at once when it is already there, else once its parent shows it.
    if (found->state == State::WATCHED && !_watcher->directories().contains(path)) {
        found->state = State::GONE;
        tryToWatch(path, *found);
    }
    for (auto back = _directories.begin(); back != _directories.end(); ++back) {
        if (back->state == State::GONE && QFileInfo(back.key()).path() == path && tryToWatch(back.key(), *back))
            changed.append(back.key());
    }
    for (const QString& key : std::as_const(changed))
        tellAskers(key);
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
