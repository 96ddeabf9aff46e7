/*
 * Builds a relay address from an XML element, turning absent or unusable numbers into fixed
 * defaults instead of reporting an error.
 */
#include "net/TunnelAddress.h"

#include <QDomElement>

namespace {
quint32 numberAttribute(const QDomElement& element, const QString& name, const QString& fallback)
{
    // The fallback stands in for an absent attribute only: port="" is present, fails to parse and
    // gives 0, not 80.
    return element.attribute(name, fallback).toUInt();
}
} // namespace

TunnelAddress::TunnelAddress(QObject* parent)
    : QObject(parent)
{
}

TunnelAddress* TunnelAddress::fromXml(const QDomElement& element, QObject* parent)
{
    auto* address = new TunnelAddress(parent);
    address->id = numberAttribute(element, QStringLiteral("id"), QStringLiteral("0"));
    address->version = numberAttribute(element, QStringLiteral("version"), QStringLiteral("0"));
    address->ip = element.attribute(QStringLiteral("ip"));
    const quint32 port = numberAttribute(element, QStringLiteral("port"), QStringLiteral("80"));
    // Parsed as 32 bits and tested before narrowing: 65616 would otherwise be cut to 80, a
    // plausible but wrong port.
    address->port = port > 0xFFFF ? 0 : quint16(port);
    return address;
}
