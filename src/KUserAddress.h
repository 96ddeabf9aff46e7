#pragma once
// How one device of a user is reached.
#include <QString>

class KUserAddress {
public:
    // This computer's private IPv4 address as text, or empty text.
    static QString myPrivateIp();
};
