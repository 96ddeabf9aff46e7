#pragma once
// Helpers shared by the tests.
#include <QString>

namespace testsupport {
// Path of a program built beside the tests, from the environment the test registration sets.
QString builtProgram(const char* envName);
} // namespace testsupport
