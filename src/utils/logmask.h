#pragma once
// Copies of service requests and answers made fit for the log: secrets masked, bulky values cut.
#include <QByteArray>
#include <QString>

namespace utils {
// What a masked value reads as in the log.
inline constexpr char LOG_MASK[] = "********";

// True for the names of fields that carry secrets (session id, passwords, keys, the listener's
// token), compared without case; an array element "name[...]" counts as its base name.
bool isSecretField(const QString& name);

// The value of a form field as it may be logged: the mask for a secret field, else the value.
QByteArray loggableFormValue(const QString& name, const QByteArray& encodedValue);

// Base64 data as it may be logged: short values whole, long ones cut with their length noted.
QByteArray loggableBase64(const QByteArray& encodedValue);

// An answer of the service with the values of every secret attribute and element masked.
QByteArray maskSecretsInXml(const QByteArray& xml);

// Any text with the secrets it may carry masked, whatever wrote it (the toolkit's own warnings
// included): the values of secret fields in a link's query or a form, percent-encoded once or
// twice (a link inside another link), and in the service's answers.
QString maskSecretsInText(const QString& text);
} // namespace utils
