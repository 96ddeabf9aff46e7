/*
 * Serves the typed lists through the QObject parent, which must stay the network: network() casts
 * it unchecked.
 */
#include "KUserKindList.h"

#include "KNetwork.h"

KUserKindList::KUserKindList(KNetwork* network)
    : QObject(network)
{
}

KNetwork* KUserKindList::network() const
{
    return static_cast<KNetwork*>(parent());
}
