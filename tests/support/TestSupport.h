#pragma once
// Helpers shared by the tests.
#include <QDomElement>
#include <QString>

class QRandomGenerator;

namespace testsupport {
// Path of a program built beside the tests, from the environment the test registration sets.
QString builtProgram(const char* envName);

// A loopback TCP port that nobody listens on now.
quint16 freePort();
// Makes the session's listening server listen on a free port instead of the default one, so
// that tests running side by side never compete for it. Call before the session is created.
void useFreeListeningPort();

// size bytes of random content, for the fuzz-style tests.
QByteArray randomBytes(QRandomGenerator& random, int size);

// The root element of an XML text (a null element when the text is no XML).
QDomElement xmlElement(const QString& text);

// Puts the built catalogue of a language ("french", "english") in use for the texts made from
// now on; false when it cannot be loaded.
bool useLanguage(const QString& key);
} // namespace testsupport
