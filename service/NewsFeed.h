#pragma once
// The news the client shows on its first page: a small JSON array of items.
#include "CommandTable.h"

namespace standin {
Answer newsFeed();
} // namespace standin
