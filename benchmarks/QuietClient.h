#pragma once
// The client of a benchmark program that runs it as a user's would: in folders of its own,
// listening on a free port, and silent below errors, so that the figures are not written over.
#include <QLoggingCategory>

#include "KMain.h"
#include "OwnHome.h"
#include "PeerSupport.h"

namespace bench {
class QuietClient {
public:
    QuietClient(int& argc, char** argv)
        : _app(argc, argv)
    {
        testsupport::useFreeListeningPort();
        _app.init();
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));
    }

private:
    const OwnHome _home;
    KMain _app;
};
} // namespace bench
