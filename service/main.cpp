// The local stand-in service: see Cli.h for its command line.
#include <QCoreApplication>
#include <malloc.h>

#include "Cli.h"

int main(int argc, char* argv[])
{
    // The relay passes a stream of short-lived buffers (a data block in, the same block out).
    // glibc would hand the top of its heap back to the system each time and map large reads
    // afresh, and on a virtual machine those page faults cost more than forwarding the block:
    // freed memory stays in the process instead, as in any long-running server.
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 16 * 1024 * 1024);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillmesh-service"));
    return standin::runCli(QCoreApplication::arguments());
}
