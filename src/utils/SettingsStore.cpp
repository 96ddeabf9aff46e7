#include "utils/SettingsStore.h"

#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "utils/log.h"

namespace utils {
namespace {
struct SettingsFileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;

    bool operator==(const SettingsFileIdentity&) const = default;
};

SettingsFileIdentity settingsFileIdentity(const QByteArray& path)
{
    struct stat status {};
    if (::stat(path.constData(), &status) != 0)
        return {};
    return {true, status.st_dev, status.st_ino};
}

// A second name for the file as it is, beside it, that keeps it whatever takes its name; empty
// when none could be made (there is no file yet).
QByteArray keepSettingsFile(const QByteArray& path)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        const QByteArray kept = path + ".kept-" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        if (::link(path.constData(), kept.constData()) == 0)
            return kept;
        if (errno != EEXIST)
            break;
    }
    return {};
}

// Whether the file holds as many keys as the store, written as Qt writes them: one line for each
// key, below its section's name in brackets, a blank line between sections, every line ended. A
// file cut short lacks the end of its last line, or whole lines.
bool holdsEveryKey(const QString& path, qsizetype keys)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    if (bytes.isEmpty())
        return keys == 0;
    if (!bytes.endsWith('\n'))
        return false;
    qsizetype lines = 0;
    for (qsizetype start = 0; start < bytes.size();) {
        const qsizetype end = bytes.indexOf('\n', start);
        if (end > start && bytes.at(start) != '[')
            ++lines;
        start = end + 1;
    }
    return lines == keys;
}
} // namespace

SettingsStore::SettingsStore(QObject* parent)
    : QSettings(parent)
{
}

SettingsStore::~SettingsStore()
{
    // What changed goes now, through the check; the base then has nothing left to write.
    sync();
}

bool SettingsStore::sync()
{
    // Where the name is a link, Qt writes the link's target.
    const QFileInfo info(fileName());
    const QString path = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    const QByteArray local = QFile::encodeName(path);
    const SettingsFileIdentity before = settingsFileIdentity(local);
    const QByteArray kept = before.exists ? keepSettingsFile(local) : QByteArray();
    // What changed is written by a second view of the file, from its top, as it opens: its status
    // tells of this write alone (Qt keeps for good the first error an object met), and it holds
    // every key of the store, whatever group this one is in. This store's own sync then has
    // nothing left to write, unless that write failed, and the check below looks at whichever
    // wrote.
    bool whole = true;
    qsizetype keys = 0;
    {
        const QSettings writer(fileName(), format());
        whole = writer.status() == QSettings::NoError;
        keys = writer.allKeys().size();
    }
    QSettings::sync();
    const SettingsFileIdentity after = settingsFileIdentity(local);
    // A new file took the name (Qt always writes a new one): it stays only when it is whole. The
    // old one takes its place again, or none when there was none. An old file that could not be
    // kept (no second name on that disk) is lost already: the part written is what is left of it.
    if (after.exists && after != before) {
        whole = holdsEveryKey(path, keys);
        if (!whole && !kept.isEmpty())
            ::rename(kept.constData(), local.constData());
        else if (!whole && !before.exists)
            ::unlink(local.constData());
    }
    if (!kept.isEmpty())
        ::unlink(kept.constData());
    if (!whole)
        qCWarning(utils::log::debug).noquote() << "settings not saved, the file stays as it was:" << path;
    return whole;
}

bool SettingsStore::event(QEvent* event)
{
    // The write Qt asks for after a change.
    if (event->type() == QEvent::UpdateRequest) {
        sync();
        return true;
    }
    return QSettings::event(event);
}
} // namespace utils
