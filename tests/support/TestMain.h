#pragma once
// Entry point for tests that need the application object (App): builds KMain as the program
// does, then runs the test object.
#include <QTest>

#include "KMain.h"
#include "TestSupport.h"

#define QUILLMESH_TEST_MAIN(TestObject) \
    int main(int argc, char* argv[]) \
    { \
        KMain app(argc, argv); \
        testsupport::useFreeListeningPort(); \
        app.init(); \
        TestObject tc; \
        QTEST_SET_MAIN_SOURCE_PATH \
        return QTest::qExec(&tc, argc, argv); \
    }
