#include "TestSupport.h"

#include <QDir>
#include <QDomDocument>
#include <QRandomGenerator>
#include <QSettings>
#include <QTcpServer>
#include <QtGlobal>

#include "KMain.h"
#include "KTranslator.h"

namespace testsupport {
QString builtProgram(const char* envName)
{
    return qEnvironmentVariable(envName);
}

QDomElement xmlElement(const QString& text)
{
    QDomDocument document;
    document.setContent(text);
    return document.documentElement();
}

QByteArray randomBytes(QRandomGenerator& random, int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::Any, 0);
    return probe.serverPort();
}

void useFreeListeningPort()
{
    App->GetSettings()->setValue(QStringLiteral("Network/Port"), freePort());
}

bool useLanguage(const QString& key)
{
    QDir::setSearchPaths(QStringLiteral("languages"), {qEnvironmentVariable("QUILLMESH_BIN_DIR") + QStringLiteral("/languages")});
    return App->translator->loadLanguage(key) && App->translator->language() == key;
}
} // namespace testsupport
