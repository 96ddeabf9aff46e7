/*
 * Parses the command line, prepares the state folder, opens the store and hands them in a Context
 * to the one function that the subcommand names. That function's result is the exit code: 0 for
 * success, 1 when the work fails and 2 for wrong usage. serve() stays in the event loop, while the
 * others make one change to the store and return. Results go to stdout as key=value lines and
 * errors to stderr through fail().
 */
#include "Cli.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <cstdio>

#include "CertificateAuthority.h"
#include "HttpsServer.h"
#include "RelayServer.h"
#include "Store.h"

namespace standin {
namespace {
constexpr int EXIT_USAGE = 2;

const char* const USAGE = R"(usage: quillmesh-service <subcommand> --state DIR [options]

  serve       --port N [--relay-port N] run the service on 127.0.0.1 and its relay on 127.0.0.2
                                       (port 0: any free port); prints "ca-file=PATH",
                                       "listening=127.0.0.1:PORT" and "relay=127.0.0.2:PORT"
  add-user    --name NAME [--format 1|2] [--suspended] [--admin]
              [--gender M|F] [--email ADDRESS [--unvalidated]] [--branding TEXT]
              [--contacts-limit N]
                                       the password is read from the first line of stdin; an
                                       unvalidated address keeps the account from signing in
  validate-email --name NAME           the account's address waiting for validation is
                                       validated (its validation link was followed)
  add-contact --user NAME --contact NAME --kind accepted|invited|inviting|banned [--message TEXT]
  add-group   --user NAME --group NAME [--password-stdin]
  add-member  --user NAME --group NAME --member NAME
)";

// Returns the code it is given so that a caller can report and leave in one statement.
int fail(const QString& message, int code = 1)
{
    QTextStream(stderr) << "quillmesh-service: " << message << '\n';
    return code;
}

// Passwords come this way because command-line arguments show up in process listings. The line
// ending is dropped but other spaces are kept; at the end of input the result is empty.
QString firstStdinLine()
{
    QTextStream in(stdin);
    return in.readLine();
}

// Holds references to the parser and store that live in runCli(), so it is valid only during the
// subcommand's call.
struct Context {
    QCommandLineParser& options;
    Store& store;
    QString stateDir;
};

std::optional<quint16> portOption(const Context& context, const QString& name)
{
    bool ok = false;
    const uint port = context.options.value(name).toUInt(&ok);
    // The range is checked before narrowing: 70000 parses as a uint but would wrap to port 4464. A
    // negative number or other text already fails in toUInt(), and 0 passes.
    if (!ok || port > 65535)
        return std::nullopt;
    return quint16(port);
}

// Brings things up in the order they depend on each other: certificates, relay, then the HTTPS
// server that is told about the relay. All of them live on this stack frame until the event loop
// ends, and the server, declared after the relay it points to, is destroyed first.
int serve(const Context& context)
{
    const std::optional<quint16> port = portOption(context, QStringLiteral("port"));
    const std::optional<quint16> relayPort = portOption(context, QStringLiteral("relay-port"));
    if (!port || !relayPort)
        return fail(QStringLiteral("--port and --relay-port must be numbers from 0 to 65535"), EXIT_USAGE);
    CertificateFiles files;
    QString error;
    if (!ensureCertificates(context.stateDir, &files, &error))
        return fail(error);
    // The relay has a loopback address of its own: a device whose public address were its
    // relay's would count as reachable only through the relay.
    RelayServer relay(context.store);
    if (!relay.listen(QHostAddress(QStringLiteral("127.0.0.2")), *relayPort))
        return fail(QStringLiteral("relay cannot listen: %1").arg(relay.errorString()));
    HttpsServer server(context.store, serverConfiguration(files));
    // The endpoint is taken after the relay listens, when a requested port of 0 has become a real
    // one, and the server gets it before it accepts requests.
    server.setRelays({relay.endpoint()});
    server.setPeopleEvents(&relay);
    if (!server.listen(*port))
        return fail(QStringLiteral("cannot listen: %1").arg(server.errorString()));
    QTextStream out(stdout);
    // Printed only once both listeners are up, so a program that waits for these lines can connect
    // as soon as it has read them.
    out << "ca-file=" << files.caCertificate << '\n'
        << "relay=" << relay.endpoint().host.toString() << ':' << relay.endpoint().port << '\n'
        << "listening=127.0.0.1:" << server.port() << '\n';
    // The event loop blocks next; without the flush the lines could sit in the buffer while a
    // reader of a pipe waits for them.
    out.flush();
    return QCoreApplication::exec();
}

// Checks every option before it reads stdin, so a usage error is reported without waiting for a
// password. On success it prints the new account's id.
int addUser(const Context& context)
{
    Account account;
    account.name = context.options.value(QStringLiteral("name")).trimmed();
    // Text that is not a number becomes 0, which the check for 1 or 2 below refuses.
    account.format = context.options.value(QStringLiteral("format")).toInt();
    account.suspended = context.options.isSet(QStringLiteral("suspended"));
    account.admin = context.options.isSet(QStringLiteral("admin"));
    account.gender = context.options.value(QStringLiteral("gender"));
    account.email = context.options.value(QStringLiteral("email"));
    account.branding = context.options.value(QStringLiteral("branding"));
    const bool unvalidated = context.options.isSet(QStringLiteral("unvalidated"));
    // Starts as true so that leaving out --contacts-limit keeps the profile's default and passes
    // the check; only a given value can clear it.
    bool limitOk = true;
    Profile profile;
    if (context.options.isSet(QStringLiteral("contacts-limit")))
        profile.contactsLimit = context.options.value(QStringLiteral("contacts-limit")).toInt(&limitOk);
    if (account.name.isEmpty() || (account.format != 1 && account.format != 2))
        return fail(QStringLiteral("add-user needs --name and a --format of 1 or 2"), EXIT_USAGE);
    if (!limitOk || profile.contactsLimit < 0)
        return fail(QStringLiteral("--contacts-limit is a number"), EXIT_USAGE);
    if (unvalidated && account.email.isEmpty())
        return fail(QStringLiteral("--unvalidated needs --email"), EXIT_USAGE);
    if (!account.gender.isEmpty() && account.gender != QLatin1String("M") && account.gender != QLatin1String("F"))
        return fail(QStringLiteral("--gender is M or F"), EXIT_USAGE);
    // Moves the address to nextEmail, where it waits for validation. This has to follow the check
    // that --email was given, since afterwards account.email holds what the new profile had in
    // nextEmail.
    if (unvalidated)
        std::swap(profile.nextEmail, account.email);
    const QString password = firstStdinLine();
    if (password.isEmpty())
        return fail(QStringLiteral("add-user reads a non-empty password from stdin"), EXIT_USAGE);
    const std::optional<qint64> id = context.store.addAccount(account, password, profile);
    if (!id)
        return fail(context.store.lastError());
    QTextStream(stdout) << "id=" << *id << '\n';
    return 0;
}

int validateEmail(const Context& context)
{
    // The name is not checked here; when the store refuses it, its own error is shown and the exit
    // code is 1.
    if (!context.store.validateEmail(context.options.value(QStringLiteral("name"))))
        return fail(context.store.lastError());
    return 0;
}

int addContact(const Context& context)
{
    static const QHash<QString, LinkKind> kinds = {{QStringLiteral("accepted"), LinkKind::Accepted},
        {QStringLiteral("invited"), LinkKind::Invited}, {QStringLiteral("inviting"), LinkKind::Inviting},
        {QStringLiteral("banned"), LinkKind::Banned}};
    const QString kind = context.options.value(QStringLiteral("kind"));
    // A missing --kind reads as an empty string and is refused here too. Without this test,
    // value() would quietly return a default LinkKind for an unknown word.
    if (!kinds.contains(kind))
        return fail(QStringLiteral("--kind is accepted, invited, inviting or banned"), EXIT_USAGE);
    // The names and the message go to the store as given; a refusal there is a failure with code
    // 1, not a usage error.
    if (!context.store.addLink(context.options.value(QStringLiteral("user")),
            context.options.value(QStringLiteral("contact")), kinds.value(kind),
            context.options.value(QStringLiteral("message"))))
        return fail(context.store.lastError());
    return 0;
}

int addGroup(const Context& context)
{
    const QString name = context.options.value(QStringLiteral("group")).trimmed();
    if (name.isEmpty())
        return fail(QStringLiteral("add-group needs --group"), EXIT_USAGE);
    // Without the flag stdin is left alone, so the command does not wait for input, and the group
    // gets an empty password.
    const QString password = context.options.isSet(QStringLiteral("password-stdin")) ? firstStdinLine() : QString();
    const std::optional<qint64> id = context.store.addGroup(context.options.value(QStringLiteral("user")), name, password);
    if (!id)
        return fail(context.store.lastError());
    QTextStream(stdout) << "id=" << *id << '\n';
    return 0;
}

int addMember(const Context& context)
{
    if (!context.store.addMember(context.options.value(QStringLiteral("user")),
            context.options.value(QStringLiteral("group")), context.options.value(QStringLiteral("member"))))
        return fail(context.store.lastError());
    return 0;
}

// All subcommands share one set of options, so the parser accepts --gender with serve, which
// simply never reads it. Entries with a value name take a value, and a fourth string is the
// default; the rest are flags read with isSet(). The names must match those the subcommands ask
// for, as QCommandLineParser only warns about an undefined option and returns an empty value.
void addOptions(QCommandLineParser& parser)
{
    const QList<QCommandLineOption> options = {
        {QStringLiteral("state"), QStringLiteral("State folder."), QStringLiteral("dir")},
        {QStringLiteral("port"), QStringLiteral("Port to listen on."), QStringLiteral("n"), QStringLiteral("0")},
        {QStringLiteral("relay-port"), QStringLiteral("Port of the relay."), QStringLiteral("n"), QStringLiteral("0")},
        {QStringLiteral("name"), QStringLiteral("Account name."), QStringLiteral("name")},
        {QStringLiteral("format"), QStringLiteral("Answer layout."), QStringLiteral("1|2"), QStringLiteral("2")},
        {QStringLiteral("suspended"), QStringLiteral("The account is suspended.")},
        {QStringLiteral("admin"), QStringLiteral("The account has the admin right.")},
        {QStringLiteral("gender"), QStringLiteral("M or F."), QStringLiteral("g")},
        {QStringLiteral("email"), QStringLiteral("E-mail address."), QStringLiteral("address")},
        {QStringLiteral("branding"), QStringLiteral("Branding."), QStringLiteral("text")},
        {QStringLiteral("unvalidated"), QStringLiteral("The e-mail address waits for validation.")},
        {QStringLiteral("contacts-limit"), QStringLiteral("Accepted contacts allowed."), QStringLiteral("n")},
        {QStringLiteral("user"), QStringLiteral("Owner account."), QStringLiteral("name")},
        {QStringLiteral("contact"), QStringLiteral("Other account."), QStringLiteral("name")},
        {QStringLiteral("kind"), QStringLiteral("Kind of contact."), QStringLiteral("kind")},
        {QStringLiteral("message"), QStringLiteral("Invitation message."), QStringLiteral("text")},
        {QStringLiteral("group"), QStringLiteral("Group name."), QStringLiteral("name")},
        {QStringLiteral("member"), QStringLiteral("Member account."), QStringLiteral("name")},
        {QStringLiteral("password-stdin"), QStringLiteral("Read the group password from stdin.")},
    };
    parser.addOptions(options);
    parser.addPositionalArgument(QStringLiteral("subcommand"), QStringLiteral("What to do."));
}
} // namespace

int runCli(const QStringList& arguments)
{
    using Subcommand = int (*)(const Context&);
    // A new subcommand needs a function with this signature, an entry here, its options in
    // addOptions() and a line in USAGE.
    static const QHash<QString, Subcommand> subcommands = {{QStringLiteral("serve"), &serve},
        {QStringLiteral("add-user"), &addUser}, {QStringLiteral("validate-email"), &validateEmail},
        {QStringLiteral("add-contact"), &addContact},
        {QStringLiteral("add-group"), &addGroup}, {QStringLiteral("add-member"), &addMember}};
    QCommandLineParser parser;
    addOptions(parser);
    // parse() returns on an error, whereas process() would end the program itself, so the usage
    // text and exit code 2 stay under control here.
    if (!parser.parse(arguments))
        return fail(parser.errorText() + QLatin1Char('\n') + QLatin1String(USAGE), EXIT_USAGE);
    const QStringList positional = parser.positionalArguments();
    const QString stateDir = parser.value(QStringLiteral("state"));
    // Exactly one positional argument is accepted: "serve --state d" gives "serve", while a stray
    // second word brings up the usage text.
    if (positional.size() != 1 || !subcommands.contains(positional.first()) || stateDir.isEmpty())
        return fail(QLatin1String(USAGE), EXIT_USAGE);
    // mkpath() also succeeds for an existing folder. Access is narrowed to the owner on each run,
    // before the store or the keys are written there.
    if (!QDir().mkpath(stateDir)
        || !QFile::setPermissions(stateDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return fail(QStringLiteral("cannot use the state folder %1").arg(stateDir));
    Store store;
    if (!store.open(QDir(stateDir).filePath(QStringLiteral("store.sqlite"))))
        return fail(QStringLiteral("cannot open the store: %1").arg(store.lastError()));
    // The store stays open on this frame until the subcommand returns, which for serve() is the
    // whole run. The absolute path keeps later file names independent of the working directory.
    return subcommands.value(positional.first())(Context {parser, store, QDir(stateDir).absolutePath()});
}
} // namespace standin
