/*
 * Each signal of a watched object is connected to a slot number that exists only as an index into
 * _names. qt_metacall turns that number back into its label and appends it to the entries, which
 * take() hands out and empties.
 */
#include "SignalLog.h"

#include <QMetaMethod>

namespace testsupport {
void SignalLog::watch(QObject* object, const QString& label)
{
    const QMetaObject* meta = object->metaObject();
    for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() != QMetaMethod::Signal)
            continue;
        const int slot = QObject::staticMetaObject.methodCount() + int(_names.size());
        _names.append(label + QLatin1Char(':') + QString::fromLatin1(method.name()));
        QMetaObject::connect(object, i, this, slot, Qt::DirectConnection);
    }
}

QStringList SignalLog::take()
{
    QStringList entries;
    entries.swap(_entries);
    return entries;
}

int SignalLog::qt_metacall(QMetaObject::Call call, int id, void** arguments)
{
    // The base class subtracts its own method count, which watch() had added, so the first
    // connection arrives here as 0.
    id = QObject::qt_metacall(call, id, arguments);
    if (id < 0 || call != QMetaObject::InvokeMetaMethod)
        return id;
    if (id < _names.size())
        _entries.append(_names.at(id));
    return -1;
}
} // namespace testsupport
