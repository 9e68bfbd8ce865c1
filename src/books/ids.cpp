/*
 * Makes record ids with QUuid, formatted without braces.
 */
#include "books/ids.h"

#include <QUuid>

namespace books {

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace books
