#pragma once
// The pictures compiled into the client library. A resource file inside a static library is only
// linked in when something refers to it, so every user of these pictures calls this first.

namespace utils {
void initResources();
} // namespace utils
