#pragma once
// Records, in the order they are emitted, the signals of any number of watched objects as
// "label:signalName" (only the signals the objects' own classes declare, not QObject's).
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace testsupport {
class SignalLog : public QObject {
public:
    void watch(QObject* object, const QString& label);
    // The entries so far, and forgets them.
    QStringList take();

    int qt_metacall(QMetaObject::Call call, int id, void** arguments) override;

private:
    QStringList _entries;
    QStringList _names; // one per connection, by slot number
};
} // namespace testsupport
