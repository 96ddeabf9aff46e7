#include "utils/safeName.h"

#include <algorithm>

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
} // namespace utils
