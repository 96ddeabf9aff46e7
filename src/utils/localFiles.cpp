#include "utils/localFiles.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "utils/log.h"

namespace utils {
bool staysInside(const QString& path, const QString& folder)
{
    const QString real = QFileInfo(path).canonicalFilePath();
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (real.isEmpty() || root.isEmpty())
        return false;
    return real == root || real.startsWith(root.endsWith(u'/') ? root : root + u'/');
}

bool openRegularFile(QFile& file, const QString& path)
{
    file.setFileName(path);
    // Non-blocking, so that a FIFO does not wait for a writer; once the descriptor is known to
    // be a regular file the flag changes nothing.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

RenameResult renameWithoutReplacing(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return RenameResult::Renamed;
    if (errno == EEXIST)
        return RenameResult::TargetExists;
    if (errno != EINVAL && errno != ENOSYS)
        return RenameResult::Failed;
    // A link to an existing name fails as surely, and the file is then under both names for a moment.
    if (::link(source.constData(), target.constData()) == 0) {
        if (::unlink(source.constData()) != 0)
            qCWarning(log::debug) << "the file keeps its former name beside its new one" << from;
        return RenameResult::Renamed;
    }
    if (errno == EEXIST)
        return RenameResult::TargetExists;
    if (errno != EPERM && errno != EOPNOTSUPP)
        return RenameResult::Failed;
    struct stat status;
    if (::lstat(target.constData(), &status) == 0)
        return RenameResult::TargetExists;
    return std::rename(source.constData(), target.constData()) == 0 ? RenameResult::Renamed : RenameResult::Failed;
}
} // namespace utils
