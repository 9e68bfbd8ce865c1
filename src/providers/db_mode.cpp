/*
 * Maps the mode to and from its stored text and keeps the remembered mode. The mode is loaded once
 * from the preferences store by build() and written back before every change is published.
 */
#include "providers/db_mode.h"

#include "platform/preferences_store.h"

QString dbModeName(DbMode mode)
{
    return mode == DbMode::actual ? QStringLiteral("actual") : QStringLiteral("sample");
}

DbMode dbModeFromText(const QString* text)
{
    return text && *text == QLatin1String("actual") ? DbMode::actual : DbMode::sample;
}

DbModeNotifier::DbModeNotifier(PreferencesStore& store, QObject* parent)
    : QObject(parent)
    , m_store(store)
{
}

DbMode DbModeNotifier::build()
{
    std::optional<QString> stored;
    try {
        stored = m_store.get(QString::fromLatin1(kKey));
    } catch (...) {
        // Unreadable preferences leave the mode unknown, which reads as Sample.
        return DbMode::sample;
    }
    // A missing key gives nullptr and so Sample, but unlike an unreadable store it still marks the
    // mode known and emits the signal.
    m_mode = dbModeFromText(stored ? &*stored : nullptr);
    m_known = true;
    emit modeChanged(m_mode);
    return m_mode;
}

void DbModeNotifier::setMode(DbMode mode)
{
    // The store is written first, so if it throws, the mode and listeners stay unchanged.
    m_store.set(QString::fromLatin1(kKey), dbModeName(mode));
    m_mode = mode;
    m_known = true;
    emit modeChanged(mode);
}
