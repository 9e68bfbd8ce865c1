#pragma once

#include <QDate>
#include <QDateTime>

// Today and now, replaceable so tests can pin the date.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const { return QDateTime::currentDateTime(); }
    // Now in UTC. Not now().toUTC(): converting from local time reads the time zone (a stat of
    // /etc/localtime, about 7 µs), which a bulk operation stamping each record cannot afford.
    virtual QDateTime nowUtc() const { return QDateTime::currentDateTimeUtc(); }
    QDate today() const { return now().date(); }

    // The clock in use; setCurrent(nullptr) goes back to the system clock.
    static const Clock& current();
    static void setCurrent(const Clock* clock);
};

// A clock that always answers the same moment.
class FixedClock : public Clock {
public:
    explicit FixedClock(QDateTime at) : m_at(std::move(at)) {}
    QDateTime now() const override { return m_at; }
    QDateTime nowUtc() const override { return m_at.toUTC(); }

private:
    QDateTime m_at;
};
