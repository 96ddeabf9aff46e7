#pragma once
// The one directory watcher of the process. On Linux every inotify instance is one of the few the
// kernel allows a user for all of the user's programs, so every shared folder watches through this
// one: one instance for the process, one watch for each directory however many ask for it, and
// each change of a directory goes to every one of them. The toolkit's watcher is not used: it
// takes an instance of its own per object, lists its directories on every change, and falls back
// to listing each of them every second on the main thread once the system gives no instance.
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

class QSocketNotifier;
class QTimer;

class KDirectoryWatcher : public QObject {
    Q_OBJECT
public:
    // Told the watcher's name of the directory that changed (the name watch() answered for it).
    using OnChange = std::function<void(const QString& directory)>;
    // A directory that is not there when asked for is said once in the log (one the user chose),
    // or not (one a walk found, which may go at any time): it is watched once it exists either way.
    enum class Missing { Said, Quiet };

    // From now until unwatch(receiver), which the receiver calls before it goes, onChange is called
    // on the main thread whenever entries are created, removed or renamed directly in the
    // directory, a file in it is written and closed or has its times or rights changed, the
    // directory itself goes, or one made again at its place is watched again. Writes into a file
    // that is still open are not told.
    // A directory is one whatever path leads to it (a symbolic link on the way): it is known by its
    // canonical path, which is answered. A receiver that asks again for a directory it asked for is
    // not told twice; a directory that went, or was missing, is then tried again.
    // A directory that does not exist is watched once it exists (a drive mounted later, a folder
    // made again): its nearest directory that exists is watched meanwhile. The watcher takes at
    // most half of the user's inotify watches, and leaves the rest to the user's other programs.
    // Directories past that, or that the system refuses to watch (the user's inotify watches or
    // instances are used up), are tried again every lookAgainMs, and their receivers are told each
    // time as if they had changed; the receivers that miss changes so are said once in the log,
    // together, once refusals stop coming.
    static QString watch(const QString& path, QObject* receiver, OnChange onChange, Missing missing = Missing::Said);
    // The same for many directories at once, answering their names in the order of the paths.
    static QStringList watch(const QStringList& paths, QObject* receiver, const OnChange& onChange,
                             Missing missing = Missing::Said);
    // Drops every directory the receiver asked for; one that nobody asks for is no longer watched.
    static void unwatch(QObject* receiver);
    // Drops directories the receiver asked for, named as watch() answered.
    static void unwatch(QObject* receiver, const QStringList& directories);

    static int lookAgainMs;

private:
    KDirectoryWatcher();
    ~KDirectoryWatcher() override;
    static KDirectoryWatcher* instance();
    static void release();

    struct Asker {
        QObject* receiver;
        OnChange onChange;
    };
    enum class State {
        WATCHED,
        // Was watched and went: a directory made again at its place is watched again once the
        // nearest directory above it that exists shows it (or when asked for again).
        GONE,
        // Did not exist when asked for: said once (unless asked for quietly), and watched as a gone
        // one is once it exists.
        MISSING,
        // Exists, but the system would not watch it: tried again every lookAgainMs.
        REFUSED,
    };
    struct Directory {
        QList<Asker> askers;
        State state = State::MISSING;
        // The system's watch while WATCHED.
        int watch = -1;
        bool quiet = true;
    };

    void openInstance();
    // Half of the user's limit of inotify watches, read again whenever refused directories are.
    void readBudget();
    void readEvents();
    // Tries to watch a directory that is not watched; true when it now is.
    bool tryToWatch(const QString& key, Directory& directory);
    // Gives back the system's watch of a directory once no directory holds it.
    void stopWatch(const QString& key, int watch);
    // Files a receiver's ask for one directory; true when the directory is to be tried.
    bool ask(const QString& key, QObject* receiver, const OnChange& onChange, Missing missing);
    void tellAskers(const QString& key);
    void sayRefused();
    void lookAgain();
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

    int _inotify = -1;
    QSocketNotifier* _notifier = nullptr;
    QHash<QString, Directory> _directories;
    // The directories each of the system's watches stands for (more than one only when two
    // canonical paths lead to one directory, a bind mount, or one renamed while both are asked for).
    QHash<int, QStringList> _keysOfWatch;
    QHash<QObject*, QSet<QString>> _pathsOf;
    // Receivers already said to miss changes; said again only once they missed none for a while.
    QSet<QObject*> _saidRefused;
    // The watches this watcher may hold (none known: -1), the user's limit and its name.
    int _budget = -1;
    int _limit = 0;
    QString _limitName;
    // Since the refusals were last said, some came from the system, not from the budget.
    bool _refusedBySystem = false;
    QTimer* _refusedSaid;
    QTimer* _lookAgain;
    static KDirectoryWatcher* _instance;
};
