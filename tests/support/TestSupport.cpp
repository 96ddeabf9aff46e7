#include "TestSupport.h"

#include <QDomDocument>
#include <QSettings>
#include <QTcpServer>
#include <QtGlobal>

#include "KMain.h"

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
} // namespace testsupport
