/*
 * Follows the pointers from App to its network afresh on each call and keeps nothing; shortcuts()
 * goes one step further, through hub(), and tests that result for null too.
 */
#include "views/KChatViews.h"

#include "KMain.h"
#include "KNetwork.h"
#include "chat/KNetworkChat.h"

utils::SettingsStore* KChatViews::settings()
{
    return App && App->network ? App->network->GetSettings() : nullptr;
}

KNetworkCache* KChatViews::cache()
{
    return App && App->network ? App->network->networkCache() : nullptr;
}

KNetworkChat* KChatViews::hub()
{
    return App && App->network ? App->network->networkChat() : nullptr;
}

KChatShortcuts* KChatViews::shortcuts()
{
    const KNetworkChat* chat = hub();
    return chat ? chat->shortcuts() : nullptr;
}

KUserList* KChatViews::users()
{
    return App && App->network ? App->network->users() : nullptr;
}
