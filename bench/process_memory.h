#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <cstring>
#include <malloc.h>

// The resident memory of this process, as the kernel counts it, for benches that measure what a
// load holds: "VmRSS:" now, "VmHWM:" the peak since the last resetPeak(). In bytes.
inline qint64 processMemory(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').front().toLongLong() *
                   1024;
    return 0;
}

// Gives freed heap back to the system and starts a new peak, so that what a load takes next is
// neither hidden by reused free memory nor by an earlier peak.
inline void startMemoryMeasure()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}
