#pragma once
// What the chat views reach of the signed-in session; each is null while nobody is signed in.
class KChatShortcuts;
class KNetworkCache;
class KNetworkChat;
class KUserList;
namespace utils {
class SettingsStore;
}

class KChatViews {
public:
    static utils::SettingsStore* settings();
    static KNetworkCache* cache();
    static KNetworkChat* hub();
    static KChatShortcuts* shortcuts();
    static KUserList* users();
};
