// The local stand-in service: see Cli.h for its command line.
#include <QCoreApplication>

#include "Cli.h"

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillmesh-service"));
    return standin::runCli(QCoreApplication::arguments());
}
