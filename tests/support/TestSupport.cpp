#include "TestSupport.h"

#include <QtGlobal>

namespace testsupport {
QString builtProgram(const char* envName)
{
    return qEnvironmentVariable(envName);
}
} // namespace testsupport
