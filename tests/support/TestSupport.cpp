#include "TestSupport.h"

#include <QDomDocument>
#include <QtGlobal>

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
} // namespace testsupport
