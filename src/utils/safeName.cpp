#include "utils/safeName.h"

#include <QFile>
#include <algorithm>
#include <climits>

#include "KTrafficDownloadFile.h"
#include "KTrafficFolderState.h"
#include "KTrafficStateWriter.h"

namespace utils {
bool isSafeName(QStringView name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    return std::none_of(name.begin(), name.end(), [](QChar c) {
        return c == u'/' || c == u'\\' || c.category() == QChar::Other_Control;
    });
}

namespace {
bool isTransferFileName(QStringView name)
{
    if (name.endsWith(KTrafficStateWriter::TEMPORARY_SUFFIX, Qt::CaseInsensitive))
        name.chop(KTrafficStateWriter::TEMPORARY_SUFFIX.size());
    for (const QString& suffix :
         {KTrafficDownloadFile::PARTIAL_SUFFIX, KTrafficDownloadFile::STATE_SUFFIX, KTrafficFolderState::LIST_SUFFIX}) {
        if (name.endsWith(suffix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}
} // namespace

bool isSafeFileName(QStringView name)
{
    return isSafeName(name) && !isTransferFileName(name);
}

namespace {
// The most a download adds to its file's name: its state file, while the state writer writes it.
qsizetype longestTransferSuffix()
{
    return KTrafficDownloadFile::STATE_SUFFIX.size() + KTrafficStateWriter::TEMPORARY_SUFFIX.size();
}
} // namespace

bool fitsFileName(QStringView name)
{
    // Each character takes a byte at least: a name longer in characters is measured no further.
    const qsizetype room = NAME_MAX - longestTransferSuffix();
    return name.size() <= room && QFile::encodeName(name.toString()).size() <= room;
}
} // namespace utils
