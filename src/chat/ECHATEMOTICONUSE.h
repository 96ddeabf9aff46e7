#pragma once
// How emoticons are shown: 0 as text, 1 the built-in pictures only, 2 every picture.
enum _ECHATEMOTICONUSE : int { CHATEMOTICON_NONE = 0, CHATEMOTICON_BUILTIN = 1, CHATEMOTICON_ALL = 2 };
