/*
 * Sets up the conditions the tests run under and gives them their odd input. Language, fuzz seed,
 * fuzz scale and program paths come from environment variables, so one test binary can be steered
 * from outside. Messages logged while the tests run pass through a handler that brings other
 * threads' lines to the main thread, with a shared flag choosing between Qt Test's log and the
 * application's own handler. The remaining helpers use Linux calls to bring about failures such as
 * a full disk, a silent connection or a blocked pipe, and to count inotify watches through /proc.
 */
#include "TestSupport.h"

#include <QAbstractItemModelTester>
#include <QAbstractSocket>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QImage>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTest>
#include <QTextDocument>
#include <QThread>
#include <QTranslator>
#include <QtGlobal>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <limits>

#include <fcntl.h>
#include <linux/filter.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "KMain.h"
#include "KServerCommandList.h"
#include "KTranslator.h"
#include "utils/log.h"

namespace testsupport {

std::unique_ptr<QAbstractItemModelTester> itemModelTester(QAbstractItemModel* model)
{
    auto tester = std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The tester's own dataChanged check would fail on the invalid pair, so it is cut off and
    // replaced below. The tester is the context of the new connection, which therefore ends with
    // it.
    QObject::disconnect(model, &QAbstractItemModel::dataChanged, tester.get(), nullptr);
    QObject::connect(model, &QAbstractItemModel::dataChanged, tester.get(),
                     [model](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                         if (!topLeft.isValid() && !bottomRight.isValid())
                             return;
                         QVERIFY(topLeft.isValid() && bottomRight.isValid());
                         QCOMPARE(topLeft.model(), model);
                         QCOMPARE(topLeft.parent(), bottomRight.parent());
                         QVERIFY(topLeft.row() <= bottomRight.row() && topLeft.column() <= bottomRight.column());
                         QVERIFY(bottomRight.row() < model->rowCount(topLeft.parent())
                                 && bottomRight.column() < model->columnCount(topLeft.parent()));
                     });
    return tester;
}
QString builtProgram(const char* envName)
{
    return qEnvironmentVariable(envName);
}

// The payload must hold at least the two bytes of its type word, since the cuts and changes begin
// at offset 2.
QByteArray mutatedMessage(QByteArray payload, QRandomGenerator& random)
{
    switch (random.bounded(4)) {
    case 0:
        // Keeps between 2 and all of the bytes, so now and then the message comes back whole.
        return payload.left(int(random.bounded(2, payload.size() + 1)));
    case 1:
        for (int i = int(random.bounded(1, 6)); i > 0 && payload.size() > 2; --i)
            payload[int(random.bounded(2, payload.size()))] = char(random.generate());
        return payload;
    case 2:
        // The highest offset is size - 5, so the four bytes overwrite existing ones and the length
        // stays the same. With 7 bytes the only offset is 2.
        if (payload.size() > 6)
            payload.replace(int(random.bounded(2, payload.size() - 4)), 4, QByteArray::fromHex("fffffffe"));
        return payload;
    default: {
        QByteArray noise(int(random.bounded(200)), Qt::Uninitialized);
        for (char& byte : noise)
            byte = char(random.generate());
        return payload.left(2) + noise;
    }
    }
}

QImage filledImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image;
}

QByteArray encodedImage(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QDomElement xmlElement(const QString& text)
{
    QDomDocument document;
    document.setContent(text);
    return document.documentElement();
}

QRandomGenerator fuzzRandom(quint32 fixedSeed)
{
    bool set = false;
    // A value that is unset or no decimal number leaves set false and the fixed seed is used; a
    // seed of 0 counts as set.
    const quint32 seed = qEnvironmentVariable("QUILLMESH_FUZZ_SEED").toUInt(&set);
    const quint32 used = set ? seed : fixedSeed;
    // Straight to the error stream: fuzz tests often silence the message handler.
    std::fprintf(stderr, "QUILLMESH_FUZZ_SEED=%u\n", used);
    return QRandomGenerator(used);
}

int fuzzRounds(int rounds)
{
    bool set = false;
    const double scale = qEnvironmentVariable("QUILLMESH_FUZZ_SCALE").toDouble(&set);
    if (!set || scale <= 0)
        return rounds;
    // Bounded while still a double, because converting a value too large for int is undefined. The
    // fraction is dropped: 25 rounds at 0.1 give 2, and 5 rounds at 0.1 are raised from 0.5 to 1.
    return int(qBound(1.0, rounds * scale, double(std::numeric_limits<int>::max())));
}

QString shownText(const QTextDocument& document)
{
    return document.toPlainText().replace(QChar::ObjectReplacementCharacter, u'#');
}

QByteArray randomBytes(QRandomGenerator& random, int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

void setTestLanguage(QProcessEnvironment& environment)
{
    // keys() returns a list of its own, so removing entries inside the loop is fine.
    for (const QString& name : environment.keys()) {
        if (name == QLatin1String("LANGUAGE") || name.startsWith(QLatin1String("LC_")))
            environment.remove(name);
    }
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
}

void useTestLanguage()
{
    const QProcessEnvironment shell = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment wanted = shell;
    setTestLanguage(wanted);
    // QProcessEnvironment is only a copy, so each name dropped from it must also be unset in the
    // real environment.
    for (const QString& name : shell.keys()) {
        if (!wanted.contains(name))
            qunsetenv(name.toLocal8Bit().constData());
    }
    qputenv("LANG", wanted.value(QStringLiteral("LANG")).toLocal8Bit());
}

bool useLanguage(const QString& key)
{
    QDir::setSearchPaths(QStringLiteral("languages"), {qEnvironmentVariable("QUILLMESH_BIN_DIR") + QStringLiteral("/languages")});
    return App->translator->loadLanguage(key) && App->translator->language() == key;
}

bool useCatalogueOfTheRun()
{
    const QString locale = qEnvironmentVariable("QUILLMESH_TEST_CATALOGUE");
    if (locale.isEmpty())
        return true;
    const QString folder = qEnvironmentVariable("QUILLMESH_BIN_DIR") + QStringLiteral("/languages");
    QTranslator catalogue;
    // The file name is built from the application's name, which must be set by now. This
    // translator is only read for the language key and is never installed; useLanguage does the
    // switch.
    if (!catalogue.load(QCoreApplication::applicationName().toLower() + u'_' + locale + QStringLiteral(".qm"), folder)) {
        qCritical("no catalogue %s in %s", qPrintable(locale), qPrintable(folder));
        return false;
    }
    // The key by which the catalogue names its language.
    const QString key = catalogue.translate("KTranslator", "system").toLower();
    if (!useLanguage(key)) {
        qCritical("the catalogue %s (%s) cannot be put in use", qPrintable(locale), qPrintable(key));
        return false;
    }
    return true;
}

namespace {
QtMessageHandler testLog = nullptr;
// Atomic because a fatal message reads it on whichever thread raised it.
std::atomic_bool testLogOpen = false;

// The test log names each line after the test function running, which the main thread changes
// between functions: a line written meanwhile from another thread (a server command, the state
// writer) read a name being freed, and the test program crashed after its function passed. Such
// lines are written by the main thread; the last of them may come after the log closed.
void writtenByMainThread(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    QCoreApplication* app = QCoreApplication::instance();
    // A fatal message is written at once on its own thread, since the program ends when the
    // handler returns and a queued line would be lost. Without an application object there is no
    // main thread to queue to.
    if (type == QtFatalMsg || !app || QThread::currentThread() == app->thread()) {
        (testLogOpen ? testLog : utils::msgHandler)(type, context, text);
        return;
    }
    // The context holds bare pointers that may not outlive this call, so the texts are copied for
    // the queued line.
    const QByteArray file = context.file;
    const QByteArray function = context.function;
    const QByteArray category = context.category;
    const int line = context.line;
    QMetaObject::invokeMethod(app, [=] {
        const QMessageLogContext copy(file.constData(), line, function.constData(), category.constData());
        (testLogOpen ? testLog : utils::msgHandler)(type, copy, text);
    }, Qt::QueuedConnection);
}
} // namespace

int execTests(QObject* test, int argc, char** argv)
{
    QTest::qInit(test, argc, argv);
    // Must follow qInit, so that the handler kept in testLog is the one Qt Test put in place.
    testLog = qInstallMessageHandler(writtenByMainThread);
    testLogOpen = true;
    const int failures = QTest::qRun();
    if (App && App->commands)
        App->commands->abortAll();
    // Closed before Qt Test cleans up: lines still queued for the main thread look at the flag
    // when delivered and then go to the application's handler.
    testLogOpen = false;
    qInstallMessageHandler(testLog);
    QTest::qCleanup();
    return failures;
}

bool backgroundCommandsDone(int timeoutMs)
{
    // Events are processed during the wait, so lines queued by command threads are written
    // meanwhile. With no application object or command list there is nothing to wait for.
    return QTest::qWaitFor([] { return !App || !App->commands || App->commands->runningBackground() == 0; }, timeoutMs);
}

bool makePipeLink(const QString& pipe, const QString& link)
{
    return ::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0 && QFile::link(pipe, link);
}

void releasePipeReader(const QString& pipe)
{
    // With O_NONBLOCK the open fails at once when nobody is reading, where a plain open would
    // itself block. When a reader waits, the open releases it and the close gives it the end of
    // the pipe.
    const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0)
        ::close(writer);
}

bool vanish(const QAbstractSocket& socket)
{
    // A filter of one instruction that returns 0, the number of bytes to keep of each packet, so
    // each is dropped whole.
    sock_filter dropAll {BPF_RET | BPF_K, 0, 0, 0};
    const sock_fprog program {1, &dropAll};
    return setsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) == 0;
}

FileSizeLimit::FileSizeLimit(quint64 bytes)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return;
    // Ignored before the limit is lowered, so that no write in between can end the process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (previousHandler == SIG_ERR)
        return;
    m_previous = limit.rlim_cur;
    m_previousHandler = previousHandler;
    // Only the soft limit changes, and it may not exceed the hard one. Leaving the hard limit
    // alone lets the destructor raise the soft one again without privileges.
    limit.rlim_cur = qMin<rlim_t>(bytes, limit.rlim_max);
    m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    if (!m_set)
        std::signal(SIGXFSZ, m_previousHandler);
}

FileSizeLimit::~FileSizeLimit()
{
    if (!m_set)
        return;
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // The limit goes back before the signal handler; in the other order, a write past the low
    // limit could still end the process.
    limit.rlim_cur = m_previous;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, m_previousHandler);
}

InotifyUse inotifyUse(const QString& process)
{
    InotifyUse use;
    const QString root = QStringLiteral("/proc/") + process;
    const QDir fds(root + QStringLiteral("/fd"));
    // QDir::System is needed because inotify descriptors are not regular files. A process whose
    // folder cannot be read gives zero for both counts.
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System)) {
        char target[64] = {};
        const ssize_t length = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target - 1);
        // readlink adds no terminating zero, so the length decides what is compared. A longer
        // target is cut at 63 bytes and cannot match.
        if (length <= 0 || QByteArray(target, length) != "anon_inode:inotify")
            continue;
        ++use.instances;
        QFile info(root + QStringLiteral("/fdinfo/") + fd);
        // The kernel lists one such line per watch: two instances with 3 and 1 watches give
        // instances 2 and watches 4.
        if (info.open(QIODevice::ReadOnly))
            use.watches += int(info.readAll().count("inotify wd:"));
    }
    return use;
}
} // namespace testsupport
