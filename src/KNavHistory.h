#pragma once
// The pages a window visited, as navigation paths, with the position of the page shown: what the
// back and forward buttons walk through. Holds the most recent 16 paths.
#include <QObject>
#include <QString>
#include <QStringList>

#include "utils/assert_log.h"

class KNavHistory : public QObject {
    Q_OBJECT
public:
    // Where the entry that replaces a removed current entry lies.
    enum _EHistoryDirection { HISTORY_BACK = 0, HISTORY_FORWARD = 1 };
    static constexpr int MAX_PATHS = 16;

    explicit KNavHistory(QObject* parent);

    QStringList paths() const { return _paths; }
    int currentIndex() const { return _currentIndex; }
    // Only meaningful while there is a current entry.
    QString currentPath() const
    {
        ASSERT_LOG(_currentIndex >= 0);
        return _paths.value(_currentIndex);
    }
    bool canGoBack() const { return _currentIndex > 0; }
    bool canGoForward() const { return _currentIndex < _paths.count() - 1; }

    // Records a visited page: the forward side is dropped and the path becomes current.
    void addPath(const QString& path);
    void goBack();
    void goForward();
    // Forgets every occurrence of a path that can no longer be shown.
    void delPath(const QString& path, _EHistoryDirection direction);

signals:
    void historyChanged();

private:
    void emit_historyChanged();

    QStringList _paths;
    int _currentIndex = -1;
};
