#include "KNetwork.h"

int KNetwork::s_state = NETWORK_CLOSED;

KNetwork::KNetwork() = default;
KNetwork::~KNetwork() = default;

int KNetwork::state()
{
    return s_state;
}

bool KNetwork::isOpened() const
{
    return s_state == NETWORK_OPENED;
}

QString KNetwork::sid() const
{
    return m_sid;
}
