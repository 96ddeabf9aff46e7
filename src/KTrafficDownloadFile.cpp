#include "KTrafficDownloadFile.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>

#include "KMain.h"
#include "KNetwork.h"
#include "KNetworkTraffic.h"
#include "KTrafficDownloadBlocks.h"
#include "KTrafficDownloadDirectory.h"
#include "KTrafficDownloadSource.h"
#include "KTrafficStateWriter.h"
#include "KUserAccepted.h"
#include "KUserAcceptedList.h"
#include "KUserList.h"
#include "net/KCnxMsgIn.h"
#include "net/KCnxMsgOut.h"
#include "net/KUserConnection.h"
#include "net/KUserConnectionList.h"
#include "utils/CredentialStore.h"
#include "utils/LogRepeats.h"
#include "utils/assert_log.h"
#include "utils/localFiles.h"
#include "utils/log.h"

KTrafficDownloadFile::KTrafficDownloadFile(const QString& localPath, const KSharePath& path,
                                           KUserConnection* connection, qint64 size, const QDateTime& date,
                                           const QString& password, KNetworkTraffic* traffic)
    : KTrafficItem(TRAFFICTYPE_DOWNLOAD, !localPath.isEmpty(), path, connection, traffic)
    , _blocks(new KTrafficDownloadBlocks(this))
    , _size(size)
{
    setDate(date);
    setPassword(password);
    connect(this, &KTrafficItem::UserConnected, this, &KTrafficDownloadFile::requestCrc);
    connect(this, &KTrafficItem::UserDisconnected, this, &KTrafficDownloadFile::cancelRequestCrc);
    if (KUserList* users = App->network->users()) {
        // A contact who connects, or whose shares change, may hold the file now.
        for (auto signal : {&KUserAcceptedList::UserConnected, &KUserAcceptedList::userShareModified})
            connect(users->acceptedList(), signal, this, &KTrafficDownloadFile::scheduleSearchCrcInUser);
    }
    _writeStateTimer.setSingleShot(true);
    _writeStateTimer.setInterval(0);
    connect(&_writeStateTimer, &QTimer::timeout, this, &KTrafficDownloadFile::writeState);
    _flushTimer.setSingleShot(true);
    _flushTimer.setInterval(STATE_FLUSH_MS);
    connect(&_flushTimer, &QTimer::timeout, &_writeStateTimer, qOverload<>(&QTimer::start));
    addSource(new KTrafficDownloadSource(path, connection, date, password, this));
    setLocalPath(localPath);
}

KTrafficDownloadFile::KTrafficDownloadFile(const QString& localPath, const KSharePath& path,
                                           KUserConnection* connection, qint64 size, const QDateTime& date,
                                           const QString& password, KTrafficDownloadDirectory* directory)
    : KTrafficDownloadFile(localPath, path, connection, size, date, password, directory->traffic())
{
    _directory = directory;
}

KTrafficDownloadFile::~KTrafficDownloadFile()
{
    ASSERT_LOG(_sources.isEmpty());
    if (_writeStateTimer.isActive() || _flushTimer.isActive())
        writeState();
    delete _blocks;
}

qint64 KTrafficDownloadFile::sizeTransfered() const
{
    return _blocks->blocksSize();
}

void KTrafficDownloadFile::setSize(qint64 size)
{
    ASSERT_LOG(_size == -1);
    _size = size;
    emit_modified();
    // A download made without its size (from a link) learns it from its first source's answer,
    // after its queueing and its contact's connection, the moments that ask for the CRC otherwise:
    // asked now, or it would never look for further sources.
    if (user() && user()->connections()->isConnected())
        requestCrc();
}

void KTrafficDownloadFile::setBlocks(const QMap<qint64, qint64>& blocks)
{
    ASSERT_LOG(!_blocks->blocksSize());
    // A damaged state file must not claim bytes beyond the end of the file: they would count as
    // received and could never be asked for.
    QMap<qint64, qint64> inside;
    for (auto it = blocks.cbegin(); it != blocks.cend(); ++it) {
        if (_size < 0)
            inside.insert(it.key(), it.value());
        else if (it.key() < _size)
            inside.insert(it.key(), qMin(it.value(), _size));
    }
    _blocks->setBlocks(inside);
    const qint64 total = _blocks->blocksSize();
    if (KTrafficDownloadSource* first = _sources.value(0)) {
        first->setTransferred(total);
        first->emit_modified();
    }
    emit blockAdded(total);
}

void KTrafficDownloadFile::restorePassword()
{
    _waitingForPassword = true;
    utils::CredentialStore::read(_stateFile.fileName(), this, [this](const utils::CredentialStore::Result& result) {
        _waitingForPassword = false;
        if (result.ok()) {
            _passwordStored = true;
            setPassword(result.secret);
            for (KTrafficDownloadSource* source : std::as_const(_sources))
                source->setPassword(result.secret);
            if (_directory && _directory->password().isEmpty())
                _directory->setPassword(result.secret);
        }
        if (isStandby())
            tryQueue();
    });
}

void KTrafficDownloadFile::holdBack(bool held)
{
    _heldBack = held;
    if (!held && isStandby())
        tryQueue();
}

QString KTrafficDownloadFile::dataFile() const
{
    return QDir::toNativeSeparators(isCompleted() ? _targetPath : _localFile.fileName());
}

void KTrafficDownloadFile::setLocalPath(const QString& path)
{
    const QString partial = QDir::toNativeSeparators(path) + PARTIAL_SUFFIX;
    if (!path.isEmpty() && _localFile.fileName() == partial)
        return;
    const bool hadName = !_localFile.fileName().isEmpty();
    _localFile.close();
    _localFile.setFileName(QString());
    _stateFile.setFileName(QString());
    _writtenState.clear();
    _targetPath = path;
    if (path.isEmpty())
        return;
    QDir(QFileInfo(path).path()).mkpath(QStringLiteral("."));
    _localFile.setFileName(partial);
    _stateFile.setFileName(QDir::toNativeSeparators(path) + STATE_SUFFIX);
    if (!traffic()->stateWriter()->willExist(_stateFile.fileName()) || hadName)
        scheduleStateWrite();
}

KTrafficDownloadSource* KTrafficDownloadFile::sourceFromUser(const KUserAccepted* user) const
{
    for (KTrafficDownloadSource* source : _sources) {
        if (source->user() && user && source->user()->id() == user->id())
            return source;
    }
    return nullptr;
}

void KTrafficDownloadFile::addSource(KTrafficDownloadSource* source)
{
    connect(source, &KTrafficItem::stateChanged, this, &KTrafficDownloadFile::sourceStateChanged);
    emit sourceAboutToBeAdded(source);
    ASSERT_LOG(!_sources.contains(source));
    _sources.append(source);
    emit sourceAdded(source);
    traffic()->addTrafficItem(source);
    emit_modified();
}

void KTrafficDownloadFile::removeSource(KTrafficDownloadSource* source)
{
    disconnect(source, &KTrafficItem::stateChanged, this, &KTrafficDownloadFile::sourceStateChanged);
    emit sourceAboutToBeRemoved(source);
    ASSERT_LOG(_sources.contains(source));
    _sources.removeOne(source);
    emit sourceRemoved(source);
    traffic()->removeTrafficItem(source);
    emit_modified();
}

void KTrafficDownloadFile::deleteSource(KTrafficDownloadSource* source)
{
    removeSource(source);
    delete source; // announces aboutToBeDeleted
}

void KTrafficDownloadFile::scheduleStateWrite()
{
    _flushTimer.stop();
    if (!_writeStateTimer.isActive())
        _writeStateTimer.start();
}

bool KTrafficDownloadFile::openPartialFile()
{
    if (_localFile.isOpen())
        return true;
    // A removal of the file of an earlier download of this target is done first.
    traffic()->stateWriter()->settle(_localFile.fileName());
    const bool existed = _localFile.exists();
    if (!_localFile.open(QIODevice::ReadWrite)) {
        raiseError(TRAFFICERROR_WRITE);
        return false;
    }
    // A stale partial file that no recorded range accounts for must not leave its tail in the result.
    if (existed && _blocks->blocks().isEmpty() && !_localFile.resize(0)) {
        raiseError(TRAFFICERROR_WRITE);
        return false;
    }
    if ((!existed || _blocks->blocks().isEmpty()) && traffic()->preAllocateDownloads() && _size > 0
        && !_localFile.resize(_size)) {
        raiseError(TRAFFICERROR_WRITE);
        return false;
    }
    return true;
}

void KTrafficDownloadFile::writeData(qint64 offset, const QByteArray& data, const KTrafficDownloadSource* from)
{
    ASSERT_LOG(state() == TRAFFICSTATE_DOWNLOAD);
    ASSERT_LOG(!_localFile.fileName().isEmpty());
    if (!openPartialFile())
        return;
    if (offset != _localFile.pos() && !_localFile.seek(offset)) {
        raiseError(TRAFFICERROR_WRITE);
        return;
    }
    if (!data.isEmpty()) {
        const qint64 written = _localFile.write(data);
        if (written != data.size()) {
            raiseError(TRAFFICERROR_WRITE);
            return;
        }
        // Recorded only once written, so the state file never claims bytes the partial file lacks.
        _blocks->addBlock(offset, offset + written, false);
        if (from && !isFirstSource(from))
            _check.written(from, offset, written);
        addSpeedSample(written);
        emit blockAdded(written);
    }
    // A listener may have stopped the download on that block (a push past its folder's quota).
    if (state() == TRAFFICSTATE_DOWNLOAD && _blocks->isComplete(_size)) {
        completeWhenChecked();
        return;
    }
    if (samplesDue())
        askFirstSourceForSamples();
    if (!_writeStateTimer.isActive() && !_flushTimer.isActive())
        _flushTimer.start();
}

void KTrafficDownloadFile::completeWhenChecked()
{
    _check.allRunsEnded();
    if (_check.settled()) {
        writeEnd();
        return;
    }
    releaseFurtherSources();
    askFirstSourceForSamples();
    scheduleStateWrite();
    // The first source may have stopped meanwhile: then the download waits for her, or ends with
    // what she answered.
    updateStateFromSources();
}

void KTrafficDownloadFile::releaseFurtherSources()
{
    // Nothing is left for them to bring: each is let go as at the end of the download, its
    // uploader told the file is complete, rather than holding a download place here and an upload
    // slot there for as long as the first source is read again (or away).
    for (KTrafficDownloadSource* source : QList<KTrafficDownloadSource*>(_sources)) {
        if (!isFirstSource(source) && !source->isDropped())
            source->setState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
    }
}

bool KTrafficDownloadFile::samplesDue() const
{
    const int waiting = _check.waiting();
    return waiting >= SAMPLE_BATCH || (waiting > 0 && _blocks->isComplete(_size));
}

QList<qint64> KTrafficDownloadFile::askSamples()
{
    return _check.ask(SAMPLE_BATCH);
}

void KTrafficDownloadFile::askFirstSourceForSamples()
{
    // On the next pass: the first source may be in the middle of a block of its own.
    if (KTrafficDownloadSource* first = _sources.value(0); first && first->state() == TRAFFICSTATE_DOWNLOAD)
        QMetaObject::invokeMethod(first, &KTrafficDownloadSource::askSamples, Qt::QueuedConnection);
}

void KTrafficDownloadFile::samplesUnanswered()
{
    _check.unanswered();
}

void KTrafficDownloadFile::furtherRunEnded(const KTrafficDownloadSource* source)
{
    if (isFirstSource(source))
        return;
    _check.runEnded(source);
    if (samplesDue())
        askFirstSourceForSamples();
}

void KTrafficDownloadFile::sampleRead(qint64 offset, const QByteArray& data)
{
    const std::optional<KTrafficSourceCheck::Sample> sample = _check.asked(offset);
    if (!sample || data.isEmpty())
        return;
    const qint64 length = qMin<qint64>(sample->length, data.size());
    QByteArray written;
    if (openPartialFile() && _localFile.flush() && _localFile.seek(offset))
        written = _localFile.read(length);
    if (written.size() != length) {
        raiseError(TRAFFICERROR_WRITE);
        return;
    }
    if (written != data.left(length)) {
        dropSource(sample->source, Drop::OtherBytes);
    } else {
        _check.matched(offset, length);
        scheduleStateWrite();
    }
    if (state() == TRAFFICSTATE_DOWNLOAD && _blocks->isComplete(_size) && _check.settled())
        writeEnd();
}

qint64 KTrafficDownloadFile::forgetWritten(const KTrafficDownloadSource* source)
{
    qint64 removed = 0;
    const QMap<qint64, qint64> ranges = _check.drop(source);
    for (auto it = ranges.cbegin(); it != ranges.cend(); ++it)
        removed += _blocks->removeRange(it.key(), it.value());
    return removed;
}

void KTrafficDownloadFile::dropSource(const KTrafficDownloadSource* source, Drop reason)
{
    auto* dropped = const_cast<KTrafficDownloadSource*>(source);
    if (!_sources.contains(dropped))
        return;
    const qint64 removed = forgetWritten(source);
    // A sample found other bytes: someone forges this file, and whoever else answered the search
    // may be with her, each forging too little for a sample to see. From now on only the computer
    // the user chose is trusted: every byte another source wrote is fetched again from her (a
    // sample that matched read only a part of its stretch), and the others are let go; no further
    // source is looked for.
    qint64 othersRemoved = 0;
    const bool caught = reason == Drop::OtherBytes && !_underAttack;
    if (caught) {
        _underAttack = true;
        for (KTrafficDownloadSource* other : std::as_const(_sources)) {
            if (other != dropped && !isFirstSource(other))
                othersRemoved += forgetWritten(other);
        }
    }
    const KUserAccepted* contact = dropped->user();
    if (reason == Drop::OtherBytes)
        traffic()->distrustAsFurtherSource(contact);
    const KUserAccepted* chosen = _sources.first()->user();
    const QString file = QFileInfo(_targetPath).fileName();
    const QString name = contact ? contact->name() : QStringLiteral("?");
    const QString chosenName = chosen ? chosen->name() : QStringLiteral("?");
    const QString why = reason == Drop::OtherBytes
        ? QStringLiteral("%1 sent other bytes of %2 than %3").arg(name, file, chosenName)
        : QStringLiteral("%1 sends too little of %2 to help").arg(name, file);
    const QString others = caught && _sources.size() > 2
        ? QStringLiteral("; the %1 bytes the other further sources sent are fetched again from %2, and they are let go")
              .arg(QString::number(othersRemoved), chosenName)
        : QString();
    const utils::LogRepeats::About about(contact ? contact->id() : utils::LogRepeats::NO_CONTACT);
    qCWarning(utils::log::debug).noquote()
        << QStringLiteral("%1: no more a source of it, its %2 bytes are fetched again").arg(why, QString::number(removed)) + others;
    dropped->drop(reason == Drop::OtherBytes);
    if (caught) {
        for (KTrafficDownloadSource* other : QList<KTrafficDownloadSource*>(_sources)) {
            if (!isFirstSource(other) && !other->isDropped())
                other->drop(false);
        }
    }
    if (removed + othersRemoved > 0)
        emit blockAdded(-(removed + othersRemoved));
    scheduleStateWrite();
    // The holes it leaves are read by the others, also those that had nothing left to read, and
    // those let go when every byte was here, whose computers are asked for the file again; once a
    // source was caught, by the first source alone.
    for (KTrafficDownloadSource* each : QList<KTrafficDownloadSource*>(_sources)) {
        if (each == dropped)
            continue;
        if (each->state() == TRAFFICSTATE_DOWNLOAD)
            QMetaObject::invokeMethod(each, &KTrafficDownloadSource::OnChangeOffset, Qt::QueuedConnection);
        else if (removed > 0 && !isFirstSource(each))
            each->takeUpAgain();
    }
}

void KTrafficDownloadFile::writeEnd()
{
    ASSERT_LOG(!_localFile.fileName().isEmpty());
    if (_targetPath.isEmpty())
        return;
    traffic()->stateWriter()->settle(_localFile.fileName());
    if (!_localFile.exists() && _size == 0) {
        if (!_localFile.open(QIODevice::ReadWrite)) {
            raiseError(TRAFFICERROR_WRITE);
            return;
        }
    }
    // A longer stale partial file never lengthens the result.
    if (_localFile.isOpen() ? !_localFile.resize(_size) : !QFile::resize(_localFile.fileName(), _size)) {
        raiseError(TRAFFICERROR_WRITE);
        return;
    }
    _localFile.close();
    if (!commitTarget()) {
        raiseError(TRAFFICERROR_FILEEXISTS);
        return;
    }
    _flushTimer.stop();
    _writeStateTimer.stop();
    traffic()->stateWriter()->remove(_stateFile.fileName());
    _writtenState.clear();
    if (_passwordStored)
        utils::CredentialStore::remove(_stateFile.fileName(), traffic(), [](const utils::CredentialStore::Result&) {});
    _localFile.setFileName(_targetPath);
    if (traffic()->downloadSound())
        App->playSound(QStringLiteral("downloadcompleted"));
    for (KTrafficDownloadSource* source : QList<KTrafficDownloadSource*>(_sources))
        source->setState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
    setState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
}

bool KTrafficDownloadFile::commitTarget()
{
    // The rename is the commit: it replaces the target in one step, and an old file at the target
    // is kept whole when it fails.
    if (mayReplaceTarget())
        return std::rename(QFile::encodeName(_localFile.fileName()).constData(),
                           QFile::encodeName(_targetPath).constData())
            == 0;
    const QFileInfo wanted(_targetPath);
    QString target = _targetPath;
    // Each name found taken was free a moment before: a few tries, not an endless race.
    for (int attempt = 0; attempt < MAX_COMMIT_ATTEMPTS && !target.isEmpty(); ++attempt) {
        switch (utils::renameWithoutReplacing(_localFile.fileName(), target)) {
        case utils::RenameResult::Renamed:
            _targetPath = target;
            return true;
        case utils::RenameResult::TargetExists:
            target = traffic()->downloadTarget(wanted.path(), wanted.fileName());
            break;
        case utils::RenameResult::Failed:
            return false;
        }
    }
    return false;
}

void KTrafficDownloadFile::writeState()
{
    _writeStateTimer.stop();
    _flushTimer.stop();
    if (isCompleted() || (state() == TRAFFICSTATE_ABORTED && (error() & 0x7F) == TRAFFICERROR_DELETED)
        || _stateFile.fileName().isEmpty())
        return;
    // A received push is taken up again only when its sender announces it anew: its state file is
    // worth keeping only beside the data it describes, and a push refused before any data leaves
    // nothing in the folder.
    if (!isControlledByMe() && !_localFile.exists())
        return;
    // The data the ranges name reaches the file before the ranges do.
    if (_localFile.isOpen() && !_localFile.flush()) {
        raiseError(TRAFFICERROR_WRITE);
        return;
    }
    QByteArray content;
    QDataStream stream(&content, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_4_6);
    writeStateData(stream);
    // What the file holds already is not written again: a download that only changes state, as a
    // small file does on its way to completion, writes its state once, when it is made. A state
    // the writer is still at, or failed to write, may not be there: it is asked for again, or a
    // download resumed while that failure is on its way writes nothing, and is gone at the next
    // sign-in.
    KTrafficStateWriter* writer = traffic()->stateWriter();
    if (content != _writtenState || !writer->isWritten(_stateFile.fileName())) {
        _writtenState = content;
        writer->write(_stateFile.fileName(), content);
    }
    if (!password().isEmpty() && !_passwordStored) {
        _passwordStored = true;
        utils::CredentialStore::write(_stateFile.fileName(), password(), traffic(),
                                      [](const utils::CredentialStore::Result&) {});
    }
    if (!isBusy())
        _localFile.close();
}

void KTrafficDownloadFile::stateFileFailed()
{
    // The failure may be older than the download's last change (the user resumed it once the disk
    // was mended): the state due since goes first, and the outcome of the newest write decides.
    if (_writeStateTimer.isActive())
        writeState();
    if (traffic()->stateWriter()->hasFailed(_stateFile.fileName()))
        raiseError(TRAFFICERROR_WRITE);
}

void KTrafficDownloadFile::writeStateData(QDataStream& stream) const
{
    // The password is never written: it is in the credential store.
    // Bytes of further sources that no sample vouches for yet are fetched again after a restart:
    // nothing tells then who sent them.
    stream << qint32(STATE_FORMAT) << sharePath().toLocalPath() << _size << date() << qint32(_crc) << QString()
           << (state() == TRAFFICSTATE_ABORTED && error() == TRAFFICERROR_PAUSED)
           << KTrafficSourceCheck::without(_blocks->blocks(), _check.unchecked()) << qint32(STATE_END_MARK);
}

void KTrafficDownloadFile::verifyDestination()
{
}

void KTrafficDownloadFile::sourceStateChanged(KTrafficItem* source, int)
{
    // Only the first source completes with the file: a further one is also let go before.
    if (source->isCompleted() && isFirstSource(static_cast<KTrafficDownloadSource*>(source))) {
        setState(TRAFFICSTATE_COMPLETED, TRAFFICERROR_NONE);
        return;
    }
    // The sources let go after it are no news to a complete download.
    if (isCompleted())
        return;
    if (source->state() == TRAFFICSTATE_ABORTED) {
        auto* mine = static_cast<KTrafficDownloadSource*>(source);
        if (mine->isAbortedAndNeedSearch()) {
            scheduleSearchCrcInUser(mine->user());
        } else if (source->error() == (TRAFFICERROR_REMOTE | TRAFFICERROR_DELETED) && !isControlledByMe()) {
            ASSERT_LOG(_sources.count() == 1);
            removeFiles();
        }
    }
    scheduleStateWrite();
    updateStateFromSources();
}

bool KTrafficDownloadFile::waitsForFirstSource() const
{
    return _sources.size() > 1 && !isCompleted() && _blocks->isComplete(_size);
}

void KTrafficDownloadFile::updateStateFromSources()
{
    // A dropped source is no source any more, nor is a further one let go; with every byte here,
    // the others have nothing left to bring, and the download is what the first source is:
    // downloading while she is read again, waiting while she is away, and ended with her answer
    // when her file changed or went.
    QList<const KTrafficDownloadSource*> counted;
    for (const KTrafficDownloadSource* source : std::as_const(_sources)) {
        if (!source->isDropped() && !(source->isCompleted() && !isFirstSource(source)))
            counted.append(source);
    }
    if (waitsForFirstSource())
        counted = {_sources.first()};
    if (counted.size() == 1) {
        const KTrafficItem* only = counted.first();
        setState(only->state(), only->state() == TRAFFICSTATE_ABORTED ? only->error() : TRAFFICERROR_NONE);
        return;
    }
    const int first = counted.isEmpty() ? TRAFFICSTATE_STANDBY : counted.first()->state();
    bool allSame = true;
    bool any[5] = {};
    bool anyAborted = false;
    int commonError = -1;
    for (const KTrafficDownloadSource* s : std::as_const(counted)) {
        allSame = allSame && s->state() == first;
        any[0] |= s->state() == TRAFFICSTATE_DOWNLOAD;
        any[1] |= s->state() == TRAFFICSTATE_REQUEST;
        any[2] |= s->state() == TRAFFICSTATE_REMOTEQUEUED;
        any[3] |= s->state() == TRAFFICSTATE_QUEUED;
        if (s->state() == TRAFFICSTATE_ABORTED) {
            anyAborted = true;
            commonError = commonError == -1 || commonError == s->error() ? s->error() : 0;
        } else {
            commonError = 0;
        }
    }
    if (allSame && first != TRAFFICSTATE_ABORTED)
        setState(first, TRAFFICERROR_NONE);
    else if (any[0])
        setState(TRAFFICSTATE_DOWNLOAD, TRAFFICERROR_NONE);
    else if (any[1])
        setState(TRAFFICSTATE_REQUEST, TRAFFICERROR_NONE);
    else if (any[2])
        setState(TRAFFICSTATE_REMOTEQUEUED, TRAFFICERROR_NONE);
    else if (any[3])
        setState(TRAFFICSTATE_QUEUED, TRAFFICERROR_NONE);
    else if (anyAborted)
        setState(TRAFFICSTATE_ABORTED, commonError > 0 ? commonError : TRAFFICERROR_NONE);
    else
        setState(TRAFFICSTATE_STANDBY, TRAFFICERROR_NONE);
}

void KTrafficDownloadFile::standby()
{
    for (KTrafficDownloadSource* source : QList<KTrafficDownloadSource*>(_sources))
        source->standby();
}

void KTrafficDownloadFile::abort(int error)
{
    for (KTrafficDownloadSource* source : QList<KTrafficDownloadSource*>(_sources))
        source->abort(error);
}

void KTrafficDownloadFile::raiseError(int error)
{
    for (KTrafficDownloadSource* source : QList<KTrafficDownloadSource*>(_sources))
        source->raiseError(error);
}

void KTrafficDownloadFile::StallTraffic(quint8 code)
{
    for (KTrafficDownloadSource* source : QList<KTrafficDownloadSource*>(_sources)) {
        if (source->connection() && source->connection()->connectionMethod() == 2)
            source->OnTrafficStalled(code);
    }
}

void KTrafficDownloadFile::tryQueue()
{
    if (isHeldBack())
        return;
    // Every byte here and nothing left to check: done. With samples left, the first source is
    // queued again to read them.
    if (_blocks->isComplete(_size) && _check.settled()) {
        writeEnd();
        return;
    }
    if (user() && user()->connections()->isConnected())
        requestCrc();
    for (KTrafficDownloadSource* source : QList<KTrafficDownloadSource*>(_sources)) {
        if (source->isStandby())
            source->tryQueue();
    }
}

void KTrafficDownloadFile::removeFiles()
{
    _flushTimer.stop();
    _writeStateTimer.stop();
    _localFile.close();
    // The state goes before the data it describes: a program killed in between leaves a partial
    // file that nothing takes up, never a download that comes back without its data.
    KTrafficStateWriter* writer = traffic()->stateWriter();
    if (!_stateFile.fileName().isEmpty())
        writer->remove(_stateFile.fileName());
    if (!_localFile.fileName().isEmpty() && !isCompleted())
        writer->remove(_localFile.fileName());
    _writtenState.clear();
    if (_passwordStored)
        utils::CredentialStore::remove(_stateFile.fileName(), traffic(), [](const utils::CredentialStore::Result&) {});
}

void KTrafficDownloadFile::deleteByUser()
{
    if (!(state() == TRAFFICSTATE_ABORTED && error() == (TRAFFICERROR_REMOTE | TRAFFICERROR_DELETED)))
        raiseError(TRAFFICERROR_DELETED);
    removeFiles();
    // Off the disk before the row goes: a program killed once the user saw the download go never
    // takes it up again. A folder deleted whole waits once, for all its files.
    if (!_directory || !_directory->isDeleting())
        traffic()->stateWriter()->flush();
    traffic()->deleteTrafficItem(this);
}

void KTrafficDownloadFile::msgEvent(short type, KCnxMsgIn* message)
{
    switch (quint16(type)) {
    case TRAFFICMSG_SEARCHOBJECTOK:
        onMsgSearchObjectOk(message);
        break;
    case TRAFFICMSG_FILECRC:
        onMsgFileCrc(message);
        break;
    default:
        KTrafficItem::msgEvent(type, message);
        break;
    }
}

bool KTrafficDownloadFile::isConnectedViaVpn() const
{
    bool anyDownloading = false;
    for (const KTrafficDownloadSource* source : _sources) {
        if (source->state() == TRAFFICSTATE_DOWNLOAD) {
            if (source->isConnectedViaVpn())
                return true;
            anyDownloading = true;
        }
    }
    if (anyDownloading)
        return false;
    for (const KTrafficDownloadSource* source : _sources) {
        if (source->state() == TRAFFICSTATE_ABORTED && source->isConnectedViaVpn())
            return true;
    }
    return false;
}

QString KTrafficDownloadFile::userString() const
{
    if (_sources.size() == 1)
        return _sources.first()->userString();
    int busy = 0;
    if (!isCompleted()) {
        for (const KTrafficDownloadSource* source : _sources)
            busy += source->user() && source->isBusy() ? 1 : 0;
    }
    return tr("%1/%2 users").arg(busy).arg(_sources.size());
}

QString KTrafficDownloadFile::stateString() const
{
    if (_sources.size() == 1 || waitsForFirstSource())
        return _sources.first()->stateString();
    return KTrafficItem::stateString(nullptr, state(), state() == TRAFFICSTATE_ABORTED ? error() : 0);
}

// Further sources.

void KTrafficDownloadFile::requestCrc()
{
    // A pushed file is never looked for elsewhere.
    if (_crcRequested || _crc != 0 || _size < MIN_CRC_SIZE || !connection() || !isControlledByMe())
        return;
    _crcRequested = true;
    KCnxMsgOut* message = connection()->newOut();
    *message << TRAFFICMSG_REQUESTFILECRC << qint32(id()) << sharePath();
    connection()->sendMsg(message, true);
}

void KTrafficDownloadFile::cancelRequestCrc()
{
    _crcRequested = false;
}

void KTrafficDownloadFile::onMsgFileCrc(KCnxMsgIn* message)
{
    // Only the computer the download was started from is asked.
    if (message->connection() != connection())
        return;
    quint32 crc = 0;
    *message >> crc;
    if (crc == 0 || crc == _crc)
        return;
    _crcRequested = false;
    _crc = crc;
    scheduleStateWrite();
    scheduleSearchCrcInAll();
}

void KTrafficDownloadFile::dropSearchUsers()
{
    for (KUserAccepted* contact : std::as_const(_searchUsers))
        disconnect(contact, &KUserAccepted::disconnected, this, &KTrafficDownloadFile::removeSenderFromSearchCrc);
    _searchUsers.clear();
}

bool KTrafficDownloadFile::needsSources() const
{
    // Once every byte is here, only the first source's samples are left: another source would
    // have nothing to bring. Once a source was caught sending other bytes, none is trusted.
    return isControlledByMe() && !isCompleted() && !_underAttack && !_blocks->isComplete(_size);
}

void KTrafficDownloadFile::scheduleSearchCrcInAll()
{
    if (!needsSources() || _searchInAll)
        return;
    dropSearchUsers();
    _searchInAll = true;
    traffic()->addNeedSearchCrcItem(this);
}

void KTrafficDownloadFile::scheduleSearchCrcInUser(KUserAccepted* contact)
{
    ASSERT_LOG_AS(contact, "user");
    // Without the CRC no search goes out, and the search among all that its arrival starts covers
    // the contact: noting it meanwhile would only keep a folder of small files on the search list,
    // one second each, at every share change of every contact.
    if (!contact || _crc == 0 || !contact->connections()->isConnected() || !needsSources() || _searchInAll
        || _searchUsers.contains(contact))
        return;
    const KTrafficDownloadSource* source = sourceFromUser(contact);
    if (source && !source->isAbortedAndNeedSearch())
        return;
    _searchUsers.append(contact);
    connect(contact, &KUserAccepted::disconnected, this, &KTrafficDownloadFile::removeSenderFromSearchCrc);
    traffic()->addNeedSearchCrcItem(this);
}

void KTrafficDownloadFile::removeSenderFromSearchCrc()
{
    if (_searchInAll)
        return;
    auto* contact = qobject_cast<KUserAccepted*>(sender());
    ASSERT_LOG_AS(contact, "user");
    if (!contact)
        return;
    disconnect(contact, &KUserAccepted::disconnected, this, &KTrafficDownloadFile::removeSenderFromSearchCrc);
    _searchUsers.removeOne(contact);
}

void KTrafficDownloadFile::sendSearchCrc()
{
    ASSERT_LOG(isControlledByMe());
    QList<KUserAccepted*> asked;
    if (_searchInAll) {
        if (KUserList* users = App->network->users())
            asked = users->acceptedList()->users();
        _searchInAll = false;
    } else {
        asked = _searchUsers;
        dropSearchUsers();
    }
    if (_crc == 0 || !needsSources())
        return;
    for (KUserAccepted* contact : std::as_const(asked)) {
        for (KUserConnection* computer : contact->connections()->connections()) {
            if (!computer->isConnected())
                continue;
            _askedUsers.insert(contact->id());
            KCnxMsgOut* message = computer->newOut();
            *message << TRAFFICMSG_SEARCHOBJECT << qint32(id()) << QString() << _size << qint64(0) << _crc;
            computer->sendMsg(message, true);
        }
    }
}

void KTrafficDownloadFile::onMsgSearchObjectOk(KCnxMsgIn* message)
{
    ASSERT_LOG(isControlledByMe());
    // An answer nobody was asked for adds nothing: a contact could otherwise make itself a
    // source of any download whose item id it guesses.
    const KUserConnection* from = message->connection();
    if (!needsSources() || !from || !from->user() || !_askedUsers.contains(from->user()->id()))
        return;
    if (traffic()->refusesAsFurtherSource(from->user()))
        return;
    QString text;
    *message >> text;
    const KSharePath path(text, message);
    KNetworkTraffic* scheduler = traffic();
    const QList<KTrafficDownloadSource*> known = scheduler->downloadSourcesFromPath(path.toLocalPath());
    const auto mine = std::find_if(known.cbegin(), known.cend(),
                                   [this](const KTrafficDownloadSource* source) { return _sources.contains(source); });
    if (mine != known.cend()) {
        if ((*mine)->isAbortedAndNeedSearch()) {
            (*mine)->standby();
            (*mine)->tryQueue();
        }
        return;
    }
    // Her computer serves one upload of a file to this computer: taken here too, the source would
    // take that upload from another download that may still read her file, through its first
    // source until it is complete, or through a further one while it takes further sources. A
    // complete download's sources, and those let go, leave it free for this one.
    const auto readBy = [](const KTrafficDownloadSource* source) {
        const KTrafficDownloadFile* other = source->download();
        return !other->isCompleted() && (other->needsSources() || other->isFirstSource(source));
    };
    if (std::any_of(known.cbegin(), known.cend(), readBy))
        return;
    // A file waiting in a folder download's list is that folder's to download: taken as a source
    // here, it would be refused to the folder when its turn comes.
    if (scheduler->folderWaitingFor(path.toLocalPath()))
        return;
    KUserAccepted* contact = path.user();
    KUserConnection* computer = path.connexion();
    // The answer must name the computer it came from: nobody adds a source on another's behalf.
    if (!contact || !computer || computer != message->connection() || !path.filename().size())
        return;
    KTrafficDownloadSource* source = sourceFromUser(contact);
    if (!source) {
        source = new KTrafficDownloadSource(path, computer, QDateTime(), QString(), this);
        addSource(source);
        source->initFromDownload();
        if (source->isStandby())
            source->tryQueue();
    } else if (source->isAbortedAndNeedSearch()) {
        source->standby();
        scheduler->changeSourcePath(source, path);
        source->tryQueue();
    }
}
