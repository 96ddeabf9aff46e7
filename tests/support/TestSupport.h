#pragma once
// Helpers shared by the tests.
#include <QDomElement>
#include <QString>

#include <memory>

#include "PeerSupport.h"

class QAbstractSocket;
class QImage;
class QObject;
class QProcessEnvironment;
class QRandomGenerator;
class QTextDocument;
class QAbstractItemModel;
class QAbstractItemModelTester;

namespace testsupport {

// A model tester that lets through the invalid pair with which an item model tells that its shown
// node itself changed (the item details panel listens for it); every other change is checked as
// the tester would.
std::unique_ptr<QAbstractItemModelTester> itemModelTester(QAbstractItemModel* model);
// Path of a program built beside the tests, from the environment the test registration sets.
QString builtProgram(const char* envName);

// The random source of a fuzz-style test: seeded from QUILLMESH_FUZZ_SEED when it is set, else
// from the test's own fixed seed. The seed used is printed, so that a failing run can be repeated
// by setting it.
QRandomGenerator fuzzRandom(quint32 fixedSeed);
// The rounds of a fuzz-style loop: the test's own count, times QUILLMESH_FUZZ_SCALE when it is set
// (a positive number; 10 runs ten times as many rounds, 0.1 a tenth), at least one.
int fuzzRounds(int rounds);

// size bytes of random content, for the fuzz-style tests.
QByteArray randomBytes(QRandomGenerator& random, int size);
// A peer message's payload spoiled at random (cut short, bytes changed, a huge count written in,
// or its body replaced by noise); its type word stays.
QByteArray mutatedMessage(QByteArray payload, QRandomGenerator& random);

// A picture of one plain colour, and its bytes in an image format ("PNG", "JPG", "BMP").
QImage filledImage(int width, int height);
QByteArray encodedImage(const QImage& image, const char* format);

// The root element of an XML text (a null element when the text is no XML).
QDomElement xmlElement(const QString& text);

// The plain text of a rich-text document with "#" for each picture.
QString shownText(const QTextDocument& document);

// The language every test expects, whatever the shell that started the tests says: English, with
// the C locale's formats (LANG C.UTF-8; LANGUAGE and the LC_ variables, which would win over it,
// gone). A test that wants another language asks for it itself.
void setTestLanguage(QProcessEnvironment& environment);
// The same in this process's own environment, before the application object reads it: the
// programs it starts inherit it.
void useTestLanguage();

// Puts the built catalogue of a language ("french", "english") in use for the texts made from
// now on; false when it cannot be loaded.
bool useLanguage(const QString& key);
// The catalogue that QUILLMESH_TEST_CATALOGUE names by its locale ("fr": quillmesh_fr.qm), put in
// use before the application builds its texts (TestMain.h); true when none is named.
bool useCatalogueOfTheRun();

// Runs the test functions of `test` as QTest::qExec does, with the application object of
// TestMain.h. Between the last test function and the end of Qt Test's log, it aborts the service
// commands still under way and waits for their threads: a command thread that logs while the log
// is being torn down crashes inside Qt Test, and a test that ends signed in often leaves one
// running (a refresh of the session, the answer of a request it waited for).
int execTests(QObject* test, int argc, char** argv);
// Waits until the service commands a test set off in the background (a refresh a relay asked for)
// are done: they log their answer from their own threads, and Qt Test does not guard against a
// line that comes while it moves from one test function to the next. False after the time-out.
bool backgroundCommandsDone(int timeoutMs);

// A named pipe at a path, and a link to it at another; false when either cannot be made.
bool makePipeLink(const QString& pipe, const QString& link);
// Lets go whoever waits to open the pipe for reading (it then reads the pipe's end at once), so
// that a test that found something waiting on it can still tear down.
void releasePipeReader(const QString& pipe);

// While it lives, no file this process writes grows past `bytes` (RLIMIT_FSIZE): a write beyond
// fails as on a full disk, for root too (whom permission bits do not stop), and the signal that
// would end the process for it is ignored. Both are put back as they were.
class FileSizeLimit {
public:
    explicit FileSizeLimit(quint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool isSet() const { return m_set; }

private:
    quint64 m_previous = 0;
    void (*m_previousHandler)(int) = nullptr;
    bool m_set = false;
};

// Whatever comes for this end of a connection is dropped by its system without a word: no data,
// acknowledgement, close or reset of the other end gets through, and this end acknowledges
// nothing. Each end then looks to the other like a computer that restarted or left the network
// and told nobody. False when that cannot be set.
bool vanish(const QAbstractSocket& socket);

// The inotify instances a process holds ("self", or its id) and the directories they watch in
// all, as its entries in /proc tell.
struct InotifyUse {
    int instances = 0;
    int watches = 0;
};
InotifyUse inotifyUse(const QString& process = QStringLiteral("self"));
} // namespace testsupport
