#pragma once
// The news the client shows on its first page: a small JSON array of items.
#include "CommandTable.h"

namespace standin {
// The feed in the language the client asks for (its catalogue's language code, "param_lg"), as
// the service's web site serves it: in each language the client ships, with the client's buttons
// and tabs named as the client names them in that language; in English for any other.
Answer newsFeed(const QString& languageCode);
} // namespace standin
