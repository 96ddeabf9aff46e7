#pragma once
// Entry point for tests that need the application object (App): builds KMain as the program
// does, then runs the test object.
#include <QTest>

#include "KMain.h"
#include "PeerSession.h"
#include "TestSupport.h"

// A program that also plays a second client (PeerSession) runs the peer instead of the tests when
// it was started as one.
#define QUILLMESH_TEST_MAIN_WITH(TestObject, servesPeers) \
    int main(int argc, char* argv[]) \
    { \
        testsupport::useTestLanguage(); \
        KMain app(argc, argv); \
        testsupport::useFreeListeningPort(); \
        if (!testsupport::useCatalogueOfTheRun()) \
            return 1; \
        app.init(); \
        if ((servesPeers) && testsupport::PeerSession::isPeerProcess()) \
            return testsupport::PeerSession::runPeer(); \
        TestObject tc; \
        QTEST_SET_MAIN_SOURCE_PATH \
        return testsupport::execTests(&tc, argc, argv); \
    }

#define QUILLMESH_TEST_MAIN(TestObject) QUILLMESH_TEST_MAIN_WITH(TestObject, false)
#define QUILLMESH_PEER_TEST_MAIN(TestObject) QUILLMESH_TEST_MAIN_WITH(TestObject, true)
