#pragma once
// Reading what a chat text widget holds, for the tests of the chat views.
#include <QStringList>

class QTextDocument;

namespace testsupport {
// The target of every link fragment of the document, in order.
QStringList documentLinks(const QTextDocument* document);
// Every picture of the document as "name WIDTHxHEIGHT", in order.
QStringList documentPictures(const QTextDocument* document);
} // namespace testsupport
