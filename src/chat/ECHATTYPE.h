#pragma once
// Kind of chat.
enum _ECHATTYPE : int { CHATTYPE_PRIVATE = 0, CHATTYPE_PUBLIC = 1 };
