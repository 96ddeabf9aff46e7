#include "KNavHistory.h"

KNavHistory::KNavHistory(QObject* parent)
    : QObject(parent)
{
}

void KNavHistory::addPath(const QString& path)
{
    if (_currentIndex >= 0) {
        if (_paths.at(_currentIndex) == path)
            return;
        _paths.erase(_paths.begin() + _currentIndex + 1, _paths.end());
    }
    if (!_paths.isEmpty() && _paths.last() == path) {
        emit_historyChanged();
        return;
    }
    _paths.append(path);
    ++_currentIndex;
    if (_paths.count() > MAX_PATHS) {
        _paths.removeFirst();
        --_currentIndex;
    }
    emit_historyChanged();
}

// Outside their contract (nothing on that side) the position stays where it is, so that the
// current entry remains readable, and nothing is announced.
void KNavHistory::goBack()
{
    ASSERT_LOG(_currentIndex > 0);
    if (!canGoBack())
        return;
    --_currentIndex;
    emit_historyChanged();
}

void KNavHistory::goForward()
{
    ASSERT_LOG(_currentIndex < _paths.count() - 1);
    if (!canGoForward())
        return;
    ++_currentIndex;
    emit_historyChanged();
}

void KNavHistory::delPath(const QString& path, _EHistoryDirection direction)
{
    if (!_paths.contains(path))
        return;
    const bool wasCurrent = _currentIndex >= 0 && _paths.at(_currentIndex) == path;
    int before = 0;
    for (int i = 0; i < _currentIndex; ++i)
        before += _paths.at(i) == path ? 1 : 0;
    _paths.removeAll(path);
    // Still on the same entry, or on the one that followed the removed current entry.
    _currentIndex -= before;
    if (wasCurrent && _currentIndex > 0
        && (direction == HISTORY_BACK || _currentIndex > _paths.count() - 1))
        --_currentIndex;
    if (_paths.isEmpty())
        _currentIndex = -1;
    emit_historyChanged();
}

void KNavHistory::emit_historyChanged()
{
    emit historyChanged();
}
