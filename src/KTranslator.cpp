#include "KTranslator.h"

KTranslator::KTranslator(QObject* parent)
    : QTranslator(parent)
{
}
