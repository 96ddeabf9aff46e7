#include "TestSupport.h"

#include <QDomDocument>
#include <QRandomGenerator>
#include <QSettings>
#include <QTcpServer>
#include <QTextDocument>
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

QString shownText(const QTextDocument& document)
{
    return document.toPlainText().replace(QChar::ObjectReplacementCharacter, u'#');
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
} // namespace testsupport
