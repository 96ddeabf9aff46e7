#include "KDirectoryWatcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>

#include "utils/log.h"

namespace {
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
{
    connect(_watcher, &QFileSystemWatcher::directoryChanged, this, &KDirectoryWatcher::directoryChanged);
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
    Directory& directory = self->_directories[key];
    directory.askers.append({receiver, std::move(onChange)});
    self->_pathsOf[receiver].append(key);
    if (directory.watched || directory.failed)
        return;
    directory.watched = self->_watcher->addPath(key);
    if (!directory.watched) {
        directory.failed = true;
        qCWarning(utils::log::debug).noquote() << "cannot watch the directory" << key;
    }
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
        if (found->watched)
            _instance->_watcher->removePath(path);
        _instance->_directories.erase(found);
    }
}

void KDirectoryWatcher::directoryChanged(const QString& path)
{
    const auto found = _directories.find(path);
    if (found == _directories.end())
        return;
    // The toolkit forgets a directory that went or was renamed away; one made again at its place is
    // watched again for the next one to ask for it.
    if (!_watcher->directories().contains(path))
        found->watched = false;
    // A receiver may stop watching, or another one start, from its own call.
    const QList<Asker> askers = found->askers;
    for (const Asker& asker : askers) {
        if (_pathsOf.value(asker.receiver).contains(path))
            asker.onChange();
    }
}
