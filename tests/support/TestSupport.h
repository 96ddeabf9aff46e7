#pragma once
// Helpers shared by the tests.
#include <QDomElement>
#include <QString>

namespace testsupport {
// Path of a program built beside the tests, from the environment the test registration sets.
QString builtProgram(const char* envName);

// The root element of an XML text (a null element when the text is no XML).
QDomElement xmlElement(const QString& text);
} // namespace testsupport
