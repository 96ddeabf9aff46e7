#pragma once
// A private stand-in service for one test: its own state folder, accounts made through its
// command line, served on an ephemeral loopback port with its own certificate authority.
#include <QByteArray>
#include <QHostAddress>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {
class StandInService {
public:
    StandInService();
    ~StandInService();
    StandInService(const StandInService&) = delete;
    StandInService& operator=(const StandInService&) = delete;

    // Runs one subcommand of the service's command line on this state folder; `input` goes to
    // its stdin. True when it exits with 0.
    bool command(const QStringList& arguments, const QByteArray& input = QByteArray());
    // An account answered in the given layout; `options` are further add-user options
    // ("--suspended", "--gender", "F", ...).
    bool addUser(const QString& name, const QString& password, int format = 2, const QStringList& options = {});
    // kind: accepted, invited, inviting or banned, as `user` sees `contact`.
    bool addContact(const QString& user, const QString& contact, const QString& kind, const QString& message = {});
    bool addGroup(const QString& user, const QString& group, const QString& password = {});
    bool addMember(const QString& user, const QString& group, const QString& member);

    // Serves on an ephemeral port; false when the service did not come up within a minute.
    bool start();
    // The pair most session tests need: alice and bob with one password, accepted contacts, bob in
    // alice's group "Friends" (through which her folder page reaches him); then serves and points
    // this process's client at it. False at the first step that fails.
    bool startWithAliceAndBob(const QString& password);
    void stop();

    QString host() const { return _host; } // "127.0.0.1:PORT"
    // The service's relay (plain TCP on its own loopback address).
    QHostAddress relayAddress() const { return _relayAddress; }
    quint16 relayPort() const { return _relayPort; }
    QString caFile() const { return _caFile; }
    QString stateDir() const { return _dir.path(); }
    QString storeFile() const;
    // The id of an account in the store; 0 when there is none.
    qint64 accountId(const QString& name) const;
    QString serverCertificateFile() const;
    QString serverKeyFile() const;
    // What the running (or stopped) service wrote to its log.
    QByteArray log();
    // The rows a read-only query finds in the service's store, each as its column values in
    // text form, e.g. the sign-outs it recorded ("sign_outs") or the remote-log lines
    // ("distant_logs").
    QList<QStringList> rows(const QString& sql) const;

    // Points this process's client at the service: QUILLMESH_SERVICE_HOST and QUILLMESH_DEV_CA_FILE.
    void useForClient() const;

private:
    QTemporaryDir _dir;
    QProcess _process;
    QString _host;
    QString _caFile;
    QHostAddress _relayAddress;
    quint16 _relayPort = 0;
    QByteArray _log;
};
} // namespace testsupport
