#pragma once
// The one directory watcher of the process. On Linux every watcher of the platform takes one of
// the few inotify instances the kernel allows a user for all of the user's programs, and once
// they are gone the toolkit falls back to listing each watched directory every second on the main
// thread; so every shared folder watches through this one. A directory is watched once however
// many ask for it, and each of its changes goes to every one of them.
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QFileSystemWatcher;
class QTimer;

class KDirectoryWatcher : public QObject {
    Q_OBJECT
public:
    // From now until unwatch(receiver), which the receiver calls before it goes, onChange is called
    // on the main thread whenever entries are created, removed or renamed directly in the
    // directory, the directory itself goes, or one made again at its place is watched again.
    // A directory is one whatever path leads to it (a symbolic link on the way): it is known by its
    // canonical path. A receiver that asks again for a directory it asked for is not told twice;
    // a directory that went, or was missing, is then tried again.
    // A directory that does not exist is logged once, however many ask for it, and watched once it
    // exists (a drive mounted later, a folder made again): its nearest directory that exists is
    // watched meanwhile. Directories that the system refuses to watch (the user's inotify watches
    // are used up) are said together, once they stop coming, with how many receivers miss their
    // changes.
    static void watch(const QString& path, QObject* receiver, std::function<void()> onChange);
    // Drops every directory the receiver asked for; one that nobody asks for is no longer watched.
    static void unwatch(QObject* receiver);
    // Drops one directory the receiver asked for, named by its canonical path of then (a link on
    // the way may lead elsewhere now).
    static void unwatch(QObject* receiver, const QString& canonicalPath);

private:
    KDirectoryWatcher();
    static KDirectoryWatcher* instance();
    static void release();
    void directoryChanged(const QString& path);

    struct Asker {
        QObject* receiver;
        std::function<void()> onChange;
    };
    enum class State {
        WATCHED,
        // Was watched and went: a directory made again at its place is watched again once the
        // nearest directory above it that exists shows it (or when asked for again).
        GONE,
        // Did not exist when asked for: said once, and watched as a gone one is once it exists.
        MISSING,
        // Exists, but the system would not watch it: not tried again while anybody asks for it.
        REFUSED,
    };
    struct Directory {
        QList<Asker> askers;
        State state = State::MISSING;
    };

    // Tries to watch a directory that is not watched; true when it now is.
    bool tryToWatch(const QString& key, Directory& directory);
    void tellAskers(const QString& key);
    void sayRefused() const;
    // Takes a receiver off one directory; one that nobody asks for is no longer watched.
    void drop(QObject* receiver, const QString& key);
    // Watches the nearest existing directory above each one that went or is missing, and nothing
    // else for that purpose.
    void lookOut();
    // A directory looked at for those below it changed: those that exist now are watched, under
    // their canonical path, and their askers told.
    void lookoutChanged(const QString& lookout);
    // The key of a directory that appeared under another path than its canonical one moves there.
    QString settle(const QString& key);

    QFileSystemWatcher* _watcher;
    QHash<QString, Directory> _directories;
    QHash<QObject*, QStringList> _pathsOf;
    QTimer* _refusedSaid;
    static KDirectoryWatcher* _instance;
};
