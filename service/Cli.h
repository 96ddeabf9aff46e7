#pragma once
// The stand-in's command line: "serve" runs the service; the other subcommands fill its store
// (accounts, contacts, groups) for the run command and the tests.
#include <QStringList>

namespace standin {
int runCli(const QStringList& arguments);
} // namespace standin
