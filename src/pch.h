// Precompiled header of the client library: the Qt headers that most units include.
// Module umbrella headers are deliberately avoided; they cost more than they save.
#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QDomDocument>
#include <QDomElement>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QColor>
#include <QWidget>
#include <QLoggingCategory>
